/*
 * Exercises the Linux registry backend, which keeps each root's keys in a text hive file under the
 * sandbox's registry folder and answers with Win32 status codes. A fresh SandboxRoot per test
 * gives an empty registry folder, and the fixture's helpers wrap creating keys, opening keys and
 * querying values with an expectation of success. Tests call the backend through IRegistry, then
 * check the returned statuses or the hive file's bytes, read directly or parsed again with
 * RegHive. Some tests also rewrite the hive file or point FLEETPATH_ROOT elsewhere, to show that
 * the backend reads files again and reports failures of the folder itself.
 */
#include "platform/Registry.h"
#include "platform/RuntimeError.h"
#include "platform/linux/RegHive.h"
#include "support/SandboxRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace fp::platform {
namespace {

using test::SandboxRoot;

// Backslash-separated key path relative to a root, used as the key under test in several tests.
const QString kFleetpath = QStringLiteral("Software\\Ombrel\\Fleetpath");

class HiveRegistryTest : public ::testing::Test {
protected:
    // Every helper uses this one backend, and every handle a test gets comes from it and is closed
    // through it.
    IRegistry& reg = backendInstance<IRegistry>();
    SandboxRoot sandbox;

    // Full path of a hive file inside the sandbox's registry folder, such as "machine.reg" or the
    // name of a damaged copy.
    QString hive(const char* name) const {
        return sandbox.registry() + QLatin1Char('/') + QLatin1String(name);
    }

    // The helpers use EXPECT rather than ASSERT, so a failed call records a failure, returns
    // handle 0 and lets the test go on; later calls on handle 0 then answer ERROR_INVALID_HANDLE.
    RegHandle create(RegHandle root, const QString& path, std::uint32_t access = KEY_ALL_ACCESS) {
        RegHandle key = 0;
        EXPECT_EQ(reg.createKey(root, path, access, key), ERROR_SUCCESS);
        return key;
    }

    RegHandle open(RegHandle root, const QString& path, std::uint32_t access) {
        RegHandle key = 0;
        EXPECT_EQ(reg.openKey(root, path, access, key), ERROR_SUCCESS);
        return key;
    }

    // size starts at 1000, the room offered for the data; a longer value would answer
    // ERROR_MORE_DATA and fail the expectation, so only short values go through this helper.
    QByteArray query(RegHandle key, const QString& name) {
        std::uint32_t type = 0;
        std::uint32_t size = 1000;
        QByteArray data;
        EXPECT_EQ(reg.queryValue(key, name, type, size, &data), ERROR_SUCCESS);
        return data;
    }
};

// HKEY_LOCAL_MACHINE writes go to machine.reg alone and user.reg must not appear; the hive opens
// with the header and a blank line, uses CRLF line ends, and stores REG_BINARY data as
// comma-separated hex bytes.
TEST_F(HiveRegistryTest, CreatingAKeyMakesTheWholePathInTheRootsOwnHive) {
    const RegHandle key = create(HKEY_LOCAL_MACHINE, kFleetpath);
    EXPECT_EQ(reg.setValue(key, QStringLiteral("First Run"), REG_BINARY, QByteArray("N\0o\0", 4)),
              ERROR_SUCCESS);
    EXPECT_EQ(reg.closeKey(key), ERROR_SUCCESS);

    const QByteArray machine = SandboxRoot::read(hive("machine.reg"));
    EXPECT_TRUE(machine.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"));
    EXPECT_TRUE(machine.contains("[HKEY_LOCAL_MACHINE\\Software\\Ombrel\\Fleetpath]\r\n"
                                 "\"First Run\"=hex:4e,00,6f,00\r\n"));
    EXPECT_FALSE(QFile::exists(hive("user.reg")));

    // A failed open leaves the out handle at 0, and the same path under the other root is not
    // found because each root has its own hive.
    RegHandle other = 0;
    EXPECT_EQ(reg.openKey(HKEY_CURRENT_USER, kFleetpath, KEY_READ, other), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(other, 0u);

    // Key paths and value names match without regard to case, so the differently cased path and
    // "first run" find what was written.
    const RegHandle again =
        open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ombrel\\FLEETPATH"), KEY_READ);
    EXPECT_EQ(query(again, QStringLiteral("first run")), QByteArray("N\0o\0", 4));
    reg.closeKey(again);
}

TEST_F(HiveRegistryTest, CurrentUserLivesInUserReg) {
    const RegHandle key =
        create(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"));
    // 20 bytes are the 19-character text plus its terminator; the hive stores it as a quoted
    // string without the terminator.
    reg.setValue(key, QStringLiteral("Start Page"), REG_SZ,
                 QByteArray("http://example.org/\0", 20));
    reg.closeKey(key);
    EXPECT_TRUE(
        SandboxRoot::read(hive("user.reg"))
            .contains("[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main]\r\n"
                      "\"Start Page\"=\"http://example.org/\"\r\n"));
    EXPECT_FALSE(QFile::exists(hive("machine.reg")));
}

TEST_F(HiveRegistryTest, KeysOpenedBelowAnOpenKeyAndRelativePaths) {
    const RegHandle software = create(HKEY_CURRENT_USER, QStringLiteral("Software"));
    // Path relative to an already open key, with a trailing backslash that the backend accepts.
    const RegHandle ombrel = create(software, QStringLiteral("Ombrel\\Fleetpath\\"));
    // An empty name addresses the key's default value; the query gives back its terminator as
    // well, 8 bytes in all.
    reg.setValue(ombrel, QString(), REG_SZ, QByteArray("default\0", 8));
    const RegHandle direct =
        open(HKEY_CURRENT_USER, QStringLiteral("Software\\Ombrel\\Fleetpath"), KEY_READ);
    EXPECT_EQ(query(direct, QString()), QByteArray("default\0", 8));
    for (RegHandle key : {software, ombrel, direct})
        EXPECT_EQ(reg.closeKey(key), ERROR_SUCCESS);
}

TEST_F(HiveRegistryTest, StatusesOfTheWin32Calls) {
    const RegHandle writable = create(HKEY_LOCAL_MACHINE, kFleetpath);
    create(HKEY_LOCAL_MACHINE, kFleetpath + QStringLiteral("\\Child"));
    reg.setValue(writable, QStringLiteral("Text"), REG_SZ, QByteArray("0123456789\0", 11));
    const RegHandle readOnly = open(HKEY_LOCAL_MACHINE, kFleetpath, KEY_READ);
    const RegHandle writeOnly = open(HKEY_LOCAL_MACHINE, kFleetpath, KEY_WRITE);
    const RegHandle unknown = 0x1234;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    QByteArray data;
    QString name;
    RegKeyInfo info;
    RegHandle key = 0;

    struct Case {
        const char* call;
        std::int32_t status;
        std::int32_t expected;
    };
    // Each call runs when the array is built, in the listed order, so later entries see the state
    // earlier ones left; every call here fails and changes nothing, which is why "Text" can still
    // be queried below and "Child" still blocks deleting its parent.
    const Case cases[] = {
        {"open a missing key",
         reg.openKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\None"), KEY_READ, key),
         ERROR_FILE_NOT_FOUND},
        {"open below an unknown handle", reg.openKey(unknown, QString(), KEY_READ, key),
         ERROR_INVALID_HANDLE},
        {"close an unknown handle", reg.closeKey(unknown), ERROR_INVALID_HANDLE},
        {"close handle 0", reg.closeKey(0), ERROR_INVALID_HANDLE},
        {"query a missing value",
         reg.queryValue(readOnly, QStringLiteral("None"), type, size, nullptr),
         ERROR_FILE_NOT_FOUND},
        {"query on an unknown handle",
         reg.queryValue(unknown, QStringLiteral("Text"), type, size, nullptr),
         ERROR_INVALID_HANDLE},
        {"query through a write-only key",
         reg.queryValue(writeOnly, QStringLiteral("Text"), type, size, nullptr),
         ERROR_ACCESS_DENIED},
        {"set through a read-only key",
         reg.setValue(readOnly, QStringLiteral("x"), REG_SZ, QByteArray(1, '\0')),
         ERROR_ACCESS_DENIED},
        {"set on handle 0", reg.setValue(0, QStringLiteral("x"), REG_SZ, QByteArray(1, '\0')),
         ERROR_INVALID_HANDLE},
        {"set a name with a line end",
         reg.setValue(writable, QStringLiteral("a\nb"), REG_SZ, QByteArray(1, '\0')),
         ERROR_INVALID_PARAMETER},
        {"create a key with a line end",
         reg.createKey(HKEY_LOCAL_MACHINE, QStringLiteral("a\r\nb"), KEY_READ, key),
         ERROR_INVALID_PARAMETER},
        {"create below a read-only key",
         reg.createKey(readOnly, QStringLiteral("New"), KEY_READ, key), ERROR_ACCESS_DENIED},
        {"delete a value through a read-only key",
         reg.deleteValue(readOnly, QStringLiteral("Text")), ERROR_ACCESS_DENIED},
        {"delete a missing value", reg.deleteValue(writable, QStringLiteral("None")),
         ERROR_FILE_NOT_FOUND},
        {"delete a key with sub-keys", reg.deleteKey(HKEY_LOCAL_MACHINE, kFleetpath),
         ERROR_ACCESS_DENIED},
        {"delete a missing key",
         reg.deleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\None")), ERROR_FILE_NOT_FOUND},
        {"delete a root", reg.deleteKey(HKEY_LOCAL_MACHINE, QString()), ERROR_ACCESS_DENIED},
        {"enumerate keys past the end", reg.enumKey(readOnly, 1, 100, name), ERROR_NO_MORE_ITEMS},
        {"enumerate a name without room", reg.enumKey(readOnly, 0, 5, name), ERROR_MORE_DATA},
        {"enumerate values past the end", reg.enumValue(readOnly, 1, 100, name),
         ERROR_NO_MORE_ITEMS},
        {"enumerate keys through a write-only key", reg.enumKey(writeOnly, 0, 100, name),
         ERROR_ACCESS_DENIED},
        {"query info on an unknown handle", reg.queryInfo(unknown, info), ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.call;

    // Data that does not fit is not copied; the size tells what is needed.
    size = 4;
    // 4 is less than the 11 bytes stored, ten digits plus the terminator.
    EXPECT_EQ(reg.queryValue(readOnly, QStringLiteral("Text"), type, size, &data), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_TRUE(data.isEmpty());
    // "Child" needs six bytes with its terminator.
    EXPECT_EQ(reg.enumKey(readOnly, 0, 6, name), ERROR_SUCCESS);
    EXPECT_EQ(name, QStringLiteral("Child"));
    for (RegHandle open : {writable, readOnly, writeOnly})
        reg.closeKey(open);
}

TEST_F(HiveRegistryTest, AKeyDeletedWhileOpenAnswersKeyDeleted) {
    const RegHandle key = create(HKEY_CURRENT_USER, QStringLiteral("Software\\Gone"));
    // Deleting by a differently cased path removes the key even though a handle to it is still
    // open.
    EXPECT_EQ(reg.deleteKey(HKEY_CURRENT_USER, QStringLiteral("software\\gone")), ERROR_SUCCESS);
    // The open handle then answers ERROR_KEY_DELETED for writes and for info, yet closing it still
    // succeeds.
    EXPECT_EQ(reg.setValue(key, QStringLiteral("x"), REG_SZ, QByteArray(1, '\0')),
              ERROR_KEY_DELETED);
    RegKeyInfo info;
    EXPECT_EQ(reg.queryInfo(key, info), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.closeKey(key), ERROR_SUCCESS);
    EXPECT_FALSE(SandboxRoot::read(hive("user.reg")).contains("Gone"));
}

TEST_F(HiveRegistryTest, InfoAndEnumerationFollowNameOrderForKeysAndCreationOrderForValues) {
    const RegHandle key = create(HKEY_CURRENT_USER, QStringLiteral("Software\\List"));
    for (const char* sub : {"zeta", "Alpha", "größer"})
        reg.closeKey(create(key, QString::fromUtf8(sub)));
    for (const char* value : {"second", "First", "ünï"})
        reg.setValue(key, QString::fromUtf8(value), REG_BINARY, QByteArray(3, 'x'));
    RegKeyInfo info;
    ASSERT_EQ(reg.queryInfo(key, info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys, 3u);
    EXPECT_EQ(info.maxSubKeyLength, 8u); // "größer" in UTF-8
    EXPECT_EQ(info.values, 3u);
    // The 6 comes from "second"; "First" is 5 bytes, and "ünï" is 5 in UTF-8, two bytes each for ü
    // and ï plus one for n.
    EXPECT_EQ(info.maxValueNameLength, 6u);
    EXPECT_EQ(info.maxValueLength, 3u);

    QStringList keys, values;
    QString name;
    // Enumeration goes on until a status other than ERROR_SUCCESS, here ERROR_NO_MORE_ITEMS; 100
    // gives each name enough room.
    for (std::uint32_t i = 0; reg.enumKey(key, i, 100, name) == ERROR_SUCCESS; ++i)
        keys << name;
    for (std::uint32_t i = 0; reg.enumValue(key, i, 100, name) == ERROR_SUCCESS; ++i)
        values << name;
    // Sub-keys come back sorted by name, while values keep the order they were set in, with
    // "second" before "First".
    EXPECT_EQ(keys, QStringList({QStringLiteral("Alpha"), QString::fromUtf8("größer"),
                                 QStringLiteral("zeta")}));
    EXPECT_EQ(values, QStringList({QStringLiteral("second"), QStringLiteral("First"),
                                   QString::fromUtf8("ünï")}));
    reg.closeKey(key);
}

TEST_F(HiveRegistryTest, HivesAreReadAgainWhenTheFileOrTheSandboxChanges) {
    const RegHandle key = create(HKEY_CURRENT_USER, QStringLiteral("Software\\X"));
    reg.setValue(key, QStringLiteral("v"), REG_SZ, QByteArray("one\0", 4));
    {
        // A second SandboxRoot switches the registry folder while it lives, so the key made above
        // is not found in the new, empty registry.
        SandboxRoot other;
        RegHandle missing = 0;
        EXPECT_EQ(reg.openKey(HKEY_CURRENT_USER, QStringLiteral("Software\\X"), KEY_READ, missing),
                  ERROR_FILE_NOT_FOUND);
        // A key opened before follows the registry folder of the moment.
        std::uint32_t type = 0, size = 0;
        EXPECT_EQ(reg.queryValue(key, QStringLiteral("v"), type, size, nullptr), ERROR_KEY_DELETED);
    }
    // Once the inner sandbox goes out of scope, the first folder applies again and the old handle
    // reads its value once more.
    EXPECT_EQ(query(key, QStringLiteral("v")), QByteArray("one\0", 4));

    // Someone else rewrites the file.
    SandboxRoot::write(hive("user.reg"), "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\X]\r\n\"v\"=\"two\"\r\n");
    // The hive is read again from the file: the quoted "two" written outside comes back as REG_SZ
    // data with a terminator, 4 bytes.
    EXPECT_EQ(query(key, QStringLiteral("v")), QByteArray("two\0", 4));
    reg.closeKey(key);
}

TEST_F(HiveRegistryTest, OpeningAnExistingKeyForWritingDoesNotRewriteTheHive) {
    const QByteArray original =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\X]\n";
    // The file uses bare LF line ends and no blank line, unlike what the backend writes, so any
    // rewrite would change its bytes.
    SandboxRoot::write(hive("user.reg"), original);
    // Creating a key that already exists, named here in other case, only opens it and leaves the
    // file as it was.
    reg.closeKey(create(HKEY_CURRENT_USER, QStringLiteral("software\\x")));
    EXPECT_EQ(SandboxRoot::read(hive("user.reg")), original);
}

TEST_F(HiveRegistryTest, WritingIntoADamagedHiveKeepsWhatCouldBeReadAndACopyOfTheOriginal) {
    const QByteArray damaged = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Kept]\r\n"
                               "\"good\"=dword:00000001\r\n"
                               "\x01\x02garbage\xff\r\n"
                               "\"cut\"=hex:01,0";
    // The hive holds a readable key and value, a line of binary garbage and a value cut off in its
    // data.
    SandboxRoot::write(hive("machine.reg"), damaged);
    const RegHandle key = create(HKEY_LOCAL_MACHINE, kFleetpath);
    EXPECT_EQ(reg.setValue(key, QStringLiteral("First Run"), REG_BINARY, QByteArray("N\0o\0", 4)),
              ERROR_SUCCESS);
    reg.closeKey(key);

    // Before the first write, the damaged file is kept under the .damaged name, byte for byte.
    EXPECT_EQ(SandboxRoot::read(hive("machine.reg.damaged")), damaged);
    // The rewritten hive parses without damage and keeps the readable key and value alongside the
    // new one.
    const RegHive rewritten = RegHive::parse(SandboxRoot::read(hive("machine.reg")));
    EXPECT_FALSE(rewritten.isDamaged());
    const QByteArray text = rewritten.toBytes();
    EXPECT_TRUE(
        text.contains("[HKEY_LOCAL_MACHINE\\Software\\Kept]\r\n\"good\"=dword:00000001\r\n"));
    EXPECT_TRUE(text.contains("\"First Run\"=hex:4e,00,6f,00"));

    // The next damage gets a copy of its own; the first one stays.
    SandboxRoot::write(hive("machine.reg"), "garbage only");
    // The second damaged file is copied to .damaged-2, so the first copy is not overwritten.
    reg.closeKey(create(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\New")));
    EXPECT_EQ(SandboxRoot::read(hive("machine.reg.damaged")), damaged);
    EXPECT_EQ(SandboxRoot::read(hive("machine.reg.damaged-2")), "garbage only");
}

// A hive larger than the reader takes would read as damaged at the next start: the write that
// would make it so is refused with a failure, and neither the file nor the registry changes.
TEST_F(HiveRegistryTest, AWriteThatWouldMakeTheHiveTooLargeIsRefusedBeforeAnythingChanges) {
    const RegHandle key = create(HKEY_CURRENT_USER, kFleetpath);
    // The value written first shows that a refused write leaves earlier contents in place.
    ASSERT_EQ(reg.setValue(key, QStringLiteral("Kept"), REG_DWORD, dwordBytes(7)), ERROR_SUCCESS);
    const QByteArray before = SandboxRoot::read(hive("user.reg"));

    // Written in hex, 10 MiB need three bytes each and some line breaks: 33,554,571 in all.
    try {
        // The refusal comes as a thrown RuntimeError, not a status, so reaching the next line
        // means the write was accepted.
        reg.setValue(key, QStringLiteral("Big"), REG_BINARY, QByteArray(10 * 1024 * 1024, 'x'));
        ADD_FAILURE() << "no failure";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 6);
        // The description names the hive and the size it would reach, here starting with the 33554
        // of 33,554,571.
        EXPECT_TRUE(failure.description().startsWith(
            QLatin1String("The registry hive user.reg would grow to 33554")))
            << failure.description().toStdString();
    }
    // Neither the file nor the values changed: there is no "Big" value, and "Kept" still reads 7.
    EXPECT_EQ(SandboxRoot::read(hive("user.reg")), before);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(reg.queryValue(key, QStringLiteral("Big"), type, size, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(key, QStringLiteral("Kept")), dwordBytes(7));

    // A value just under the limit is written, and reads back whole and undamaged.
    QByteArray large(10000000, '\0');
    // The bytes cycle through 251 values, so a lost or shifted byte would fail the comparison
    // below; 10,000,000 bytes come to about 30,000,000 characters in hex, which the test expects
    // to fit within kMaxHiveBytes.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i % 251);
    ASSERT_EQ(reg.setValue(key, QStringLiteral("Large"), REG_BINARY, large), ERROR_SUCCESS);
    const QByteArray written = SandboxRoot::read(hive("user.reg"));
    EXPECT_LE(written.size(), kMaxHiveBytes);
    // The written file is parsed with RegHive directly, apart from the backend, to show it reads
    // whole.
    RegHive reread = RegHive::parse(written);
    EXPECT_FALSE(reread.isDamaged()) << reread.damage().toStdString();
    const HiveKey* stored =
        reread.top().find(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\") + kFleetpath));
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->value(QStringLiteral("Large")), nullptr);
    EXPECT_EQ(stored->value(QStringLiteral("Large"))->data, large);
    reg.closeKey(key);
}

TEST_F(HiveRegistryTest, AMissingRegistryFolderIsCreatedWithItsParents) {
    const QString config = sandbox.path() + QStringLiteral("/deep/er/config");
    // FLEETPATH_ROOT sets the folder the registry lives in; the hives go to its registry
    // subfolder, here below three levels that do not exist yet.
    qputenv("FLEETPATH_ROOT", config.toUtf8());
    reg.closeKey(create(HKEY_CURRENT_USER, QStringLiteral("Software\\X")));
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/registry/user.reg")));
}

TEST_F(HiveRegistryTest, AHiveFolderThatCannotBeMadeFailsWritesButReadsAsEmpty) {
    // The registry folder's parent is a regular file: no one, root included, can make it.
    const QString file = sandbox.path() + QStringLiteral("/plain-file");
    SandboxRoot::write(file, "x");
    qputenv("FLEETPATH_ROOT", file.toUtf8());

    RegHandle key = 0;
    // Reading through the missing folder finds no key and raises nothing.
    EXPECT_EQ(reg.openKey(HKEY_LOCAL_MACHINE, kFleetpath, KEY_READ, key), ERROR_FILE_NOT_FOUND);
    try {
        // Creating a key throws a RuntimeError with number 76, which the module test's box shows
        // as path not found, and the out handle stays 0.
        reg.createKey(HKEY_LOCAL_MACHINE, kFleetpath, KEY_ALL_ACCESS, key);
        ADD_FAILURE() << "no failure";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 76);
    }
    EXPECT_EQ(key, 0u);
}

} // namespace
} // namespace fp::platform
