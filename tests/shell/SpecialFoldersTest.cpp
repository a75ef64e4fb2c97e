/*
 * Tests each GetShell…Location function of modShellFileDisk from one parameter table. A folder is
 * looked up first as a value in the "Shell Folders" key of a registry hive exported into the
 * sandbox, and otherwise at a fixed place under the home folder. A path is returned only when that
 * folder exists; otherwise the result is empty. The fixture writes the value as .reg text, and a
 * registry service that throws on every call checks that read failures fall back without any box.
 */
#include "modules/modShellFileDisk.h"
#include "platform/Registry.h"
#include "platform/RuntimeError.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"

#include "support/ShellSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

using namespace modShellFileDisk;

// One row per function: its name for the test name, the function under test, its hive file, its
// value name and its fallback folder relative to home.
struct ShellFolder {
    const char* member;
    QString (*location)(platform::WindowHandle);
    const char* hive;      // "user.reg" or "machine.reg"
    const char* valueName; // under the "Shell Folders" key
    const char* underHome;
};

// Several rows share a fallback: both Programs rows and both StartMenu rows use
// .local/share/applications, and all three Desktop rows use Desktop. The Common rows read the
// machine hive.
const ShellFolder kFolders[] = {
    {"Favorites", GetShellFavoritesLocation, "user.reg", "Favorites", "Favorites"},
    {"CommonPrograms", GetShellCommonProgramsLocation, "machine.reg", "Common Programs",
     ".local/share/applications"},
    {"CommonStartup", GetShellCommonStartupLocation, "machine.reg", "Common Startup",
     ".config/autostart"},
    {"Programs", GetShellProgramsLocation, "user.reg", "Programs", ".local/share/applications"},
    {"StartMenu", GetShellStartMenuLocation, "user.reg", "Start Menu", ".local/share/applications"},
    {"Startup", GetShellStartupLocation, "user.reg", "Startup", ".config/autostart"},
    {"DesktopDirectory", GetShellDesktopDirectoryLocation, "user.reg", "Desktop", "Desktop"},
    {"CommonStartMenu", GetShellCommonStartMenuLocation, "machine.reg", "Common Start Menu",
     ".local/share/applications"},
    {"Fonts", GetShellFontsLocation, "user.reg", "Fonts", ".local/share/fonts"},
    {"Appdata", GetShellAppdataLocation, "user.reg", "AppData", ".local/share"},
    {"Personal", GetShellPersonalLocation, "user.reg", "Personal", "Documents"},
    {"Templates", GetShellTemplatesLocation, "user.reg", "Templates", "Templates"},
    {"Desktop", GetShellDesktopLocation, "user.reg", "Desktop", "Desktop"},
    {"CommonDesktopDirectory", GetShellCommonDesktopDirectoryLocation, "machine.reg",
     "Common Desktop", "Desktop"},
};

class SpecialFolderTest : public ::testing::TestWithParam<ShellFolder> {
protected:
    // Writes the folder's value into the hive's "Shell Folders" key, as Windows exports it.
    void setShellFolderValue(const QString& value) {
        const bool machine = QLatin1String(GetParam().hive) == QLatin1String("machine.reg");
        QString escaped = value;
        // Backslashes are doubled because .reg strings escape them, so a Windows-style path reads
        // back unchanged.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        // The text follows the exported .reg layout: a version line, the key path in brackets,
        // then one quoted name and value, with CRLF line ends.
        const QString hive =
            QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[") +
            (machine ? QStringLiteral("HKEY_LOCAL_MACHINE") : QStringLiteral("HKEY_CURRENT_USER")) +
            QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                           "Folders]\r\n\"") +
            QLatin1String(GetParam().valueName) + QStringLiteral("\"=\"") + escaped +
            QStringLiteral("\"\r\n\r\n");
        SandboxRoot::write(sandbox.registry() + QLatin1Char('/') + QLatin1String(GetParam().hive),
                           hive.toUtf8());
    }
    // Calls the function under test with window handle 0.
    QString location() const { return GetParam().location(0); }
    QString homeFolder() const {
        return sandbox.home() + QLatin1Char('/') + QLatin1String(GetParam().underHome);
    }

    SandboxRoot sandbox;
    RecordingMessageBox boxes;
};

// Before any folder is created the result is empty. A registry value naming a folder that does not
// exist is not returned either.
TEST_P(SpecialFolderTest, IsEmptyWhenTheSystemHasNoSuchFolder) {
    EXPECT_EQ(location(), QString());
    setShellFolderValue(sandbox.path() + QStringLiteral("/missing"));
    EXPECT_EQ(location(), QString());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The home fallback is used both with no value at all and with a value naming a path that does not
// exist here.
TEST_P(SpecialFolderTest, FallsBackToItsFolderInTheHome) {
    QDir().mkpath(homeFolder());
    EXPECT_EQ(location(), homeFolder());

    // A value copied from Windows names no folder here.
    setShellFolderValue(QStringLiteral("C:\\Documents and Settings\\Ombrel\\Folder"));
    EXPECT_EQ(location(), homeFolder());
}

TEST_P(SpecialFolderTest, TakesTheFolderThatTheShellFoldersKeyNames) {
    QDir().mkpath(homeFolder());
    const QString named = sandbox.path() + QStringLiteral("/elsewhere/My Folder");
    QDir().mkpath(named);

    // The trailing slash is dropped in the result, and the named folder wins over the existing
    // home fallback.
    setShellFolderValue(named + QLatin1Char('/'));

    EXPECT_EQ(location(), named);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A registry whose store cannot be read: every call fails.
class FailingRegistry final : public platform::IRegistry {
public:
    // fail is [[noreturn]], so each override that only calls it needs no return statement.
    [[noreturn]] static std::int32_t fail() {
        throw RuntimeError(70, QStringLiteral("Permission denied: user.reg"));
    }
    std::int32_t openKey(platform::RegHandle, const QString&, std::uint32_t,
                         platform::RegHandle&) override {
        fail();
    }
    std::int32_t createKey(platform::RegHandle, const QString&, std::uint32_t,
                           platform::RegHandle&) override {
        fail();
    }
    std::int32_t closeKey(platform::RegHandle) override { fail(); }
    std::int32_t queryValue(platform::RegHandle, const QString&, std::uint32_t&, std::uint32_t&,
                            QByteArray*) override {
        fail();
    }
    std::int32_t setValue(platform::RegHandle, const QString&, std::uint32_t,
                          const QByteArray&) override {
        fail();
    }
    std::int32_t deleteKey(platform::RegHandle, const QString&) override { fail(); }
    std::int32_t deleteValue(platform::RegHandle, const QString&) override { fail(); }
    std::int32_t queryInfo(platform::RegHandle, platform::RegKeyInfo&) override { fail(); }
    std::int32_t enumKey(platform::RegHandle, std::uint32_t, std::uint32_t, QString&) override {
        fail();
    }
    std::int32_t enumValue(platform::RegHandle, std::uint32_t, std::uint32_t, QString&) override {
        fail();
    }
};

// A folder look-up is no registry operation of the user's: a registry that cannot be read
// falls back to the home folder without a box about the registry.
TEST_P(SpecialFolderTest, RegistryThatCannotBeReadFallsBackSilently) {
    QDir().mkpath(homeFolder());
    FailingRegistry failing;
    // The failing registry replaces the real one only for this test's scope.
    platform::ScopedService<platform::IRegistry> registry(failing);

    EXPECT_EQ(location(), homeFolder());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Each instance is named after its member field.
INSTANTIATE_TEST_SUITE_P(Members, SpecialFolderTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.member); });

} // namespace
} // namespace fp::test
