/*
 * Checks where the platform layer puts its folders: under the sandbox named by FLEETPATH_ROOT when
 * one is set, in /etc and XDG folders when none is, and, for the program folder, in the user's
 * state folder for an installed program but in the build tree itself for a build. The path
 * functions read these environment variables when they are called, as the checks after each
 * qputenv show. So each test sets what it needs and unsets it, or puts it back, before it ends.
 * SandboxRoot supplies the folder names the sandbox cases expect.
 */
#include "platform/Paths.h"
#include "support/SandboxRoot.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace fp {
namespace {

TEST(Paths, SandboxRootHoldsEveryFolder) {
    // Every expected folder comes from the sandbox, so each function must resolve under its root.
    test::SandboxRoot sandbox;
    EXPECT_EQ(platform::windowsDirectory(), sandbox.windows());
    EXPECT_EQ(platform::programFolder(), sandbox.program());
    EXPECT_EQ(platform::homeFolder(), sandbox.home());
    EXPECT_EQ(platform::registryFolder(), sandbox.registry());
    // A trailing separator in the variable changes nothing.
    qputenv("FLEETPATH_ROOT", (sandbox.path() + QStringLiteral("/")).toUtf8());
    EXPECT_EQ(platform::windowsDirectory(), sandbox.windows());
}

TEST(Paths, WithoutASandboxTheSystemFoldersAreUsed) {
    // Kept so it can be put back at the end, for later tests in the same process.
    const QByteArray previous = qgetenv("FLEETPATH_ROOT");
    qunsetenv("FLEETPATH_ROOT");
    qputenv("XDG_CONFIG_HOME", "/tmp/config-home");
    // With no sandbox, the windows directory is /etc, and the registry folder is XDG_CONFIG_HOME
    // plus fleetpath: here /tmp/config-home/fleetpath.
    EXPECT_EQ(platform::windowsDirectory(), QStringLiteral("/etc"));
    EXPECT_EQ(platform::registryFolder(), QStringLiteral("/tmp/config-home/fleetpath"));
    // The build tree's folder, or the state folder when this user may not write there (tests
    // run as an ordinary user over a build made by root).
    EXPECT_EQ(platform::programFolder(),
              platform::placesFor(QCoreApplication::applicationDirPath()).program);
    qunsetenv("XDG_CONFIG_HOME");
    // An empty saved value counts as unset, so nothing is put back.
    if (!previous.isEmpty())
        qputenv("FLEETPATH_ROOT", previous);
}

TEST(Paths, InstalledProgramKeepsItsFilesInTheUsersStateFolder) {
    test::SandboxRoot sandbox;
    // A prefix with bin and share/fleetpath makes prefix/bin an installed program. build/src has
    // no such share folder, so the expectations below treat it as a build tree.
    const QString prefix = sandbox.path() + QStringLiteral("/usr");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/fleetpath/help"));
    QDir().mkpath(sandbox.path() + QStringLiteral("/build/src"));
    // Points the state folder into the sandbox, so the installed program folder is expected at
    // sandbox/state/fleetpath.
    qputenv("XDG_STATE_HOME", (sandbox.path() + QStringLiteral("/state")).toUtf8());

    const platform::ProgramPlaces installed = platform::placesFor(prefix + QStringLiteral("/bin"));
    EXPECT_EQ(installed.program, sandbox.path() + QStringLiteral("/state/fleetpath"));
    EXPECT_EQ(installed.data, prefix + QStringLiteral("/share/fleetpath"));

    const QString buildTree = sandbox.path() + QStringLiteral("/build/src");
    const platform::ProgramPlaces built = platform::placesFor(buildTree);
    EXPECT_EQ(built.program, buildTree);
    EXPECT_EQ(built.data, buildTree);

    // A relative state folder is not valid and is ignored for the one under the home.
    qputenv("XDG_STATE_HOME", "relative/state");
    // The fallback lies under the home, which varies, so only the suffix is compared.
    EXPECT_TRUE(platform::placesFor(prefix + QStringLiteral("/bin"))
                    .program.endsWith(QStringLiteral("/.local/state/fleetpath")));
    qunsetenv("XDG_STATE_HOME");
}

TEST(Paths, HelpIsReadFromTheDataFolder) {
    test::SandboxRoot sandbox;
    // In the sandbox the help document is expected at help/index.html under the program folder.
    EXPECT_EQ(platform::helpDocument(), sandbox.program() + QStringLiteral("/help/index.html"));
}

TEST(Paths, JoinPutsOneSeparator) {
    // A root of / must give /Hosts, not //Hosts.
    EXPECT_EQ(platform::joinPath(QStringLiteral("/"), QStringLiteral("Hosts")),
              QStringLiteral("/Hosts"));
    EXPECT_EQ(platform::joinPath(QStringLiteral("/etc"), QStringLiteral("Hosts")),
              QStringLiteral("/etc/Hosts"));
}

} // namespace
} // namespace fp
