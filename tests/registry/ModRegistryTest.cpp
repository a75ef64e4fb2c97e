/*
 * Tests the ModRegistry module's functions, which wrap the platform registry for callers that pass
 * and receive values as QVariant and convert them by registry type. Each test has a fresh
 * SandboxRoot and a RecordingMessageBox that collects any failure boxes the module shows, so tests
 * check both the returned statuses and the boxes. Values are set up either by writing hive text
 * into the sandbox or through the module. They are checked either through the module or with the
 * stored helper, which reads the platform registry directly. Later tests cover damaged hive files
 * and a registry folder that cannot be made or written.
 */
#include "modules/ModRegistry.h"
#include "platform/linux/RegHive.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace fp::ModRegistry {
namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::REG_BINARY;
using platform::REG_DWORD;
using platform::REG_EXPAND_SZ;
using platform::REG_SZ;
using test::RecordingMessageBox;
using test::SandboxRoot;
using test::utf16WithMark;

// Key path and value name of the marker the tests write and read.
const QString kFleetpath = QStringLiteral("Software\\Ombrel\\Fleetpath");
const QString kFirstRun = QStringLiteral("First Run");

// Hive text in which each value serves one conversion case of ValuesReadByTheirType; a hex(n)
// entry gives raw data of registry type n, and the last line sets the default value.
const QByteArray kValues = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
                           "\"Text\"=\"hello\"\r\n"
                           "\"Unicode\"=\"Grüße\"\r\n"
                           "\"Empty text\"=\"\"\r\n"
                           "\"Cut\"=hex(1):61,62,00,63,64,00\r\n"
                           "\"No terminator\"=hex(1):61,62\r\n"
                           "\"Zero size\"=hex(1):\r\n"
                           "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                           "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                           "\"Quad\"=hex(b):2a,00,00,00,00,00,00,00\r\n"
                           "\"Dword\"=dword:0000002a\r\n"
                           "\"Negative\"=dword:fffffffe\r\n"
                           "\"Short dword\"=hex(4):2a\r\n"
                           "\"Long dword\"=hex(4):2a,00,00,00,00\r\n"
                           "\"Binary\"=hex:01,02,ff\r\n"
                           "\"Empty binary\"=hex:\r\n"
                           "\"No\"=hex:4e,00,6f,00\r\n"
                           "@=\"default\"\r\n\r\n";

class ModRegistryTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    // Collects every box the module shows; tests expect it empty unless a write fails.
    RecordingMessageBox boxes;

    QString hive(const char* name) const {
        return sandbox.registry() + QLatin1Char('/') + QLatin1String(name);
    }

    // The type and bytes the registry holds for a value, read past the module.
    std::pair<std::uint32_t, QByteArray> stored(platform::RegHandle root, const QString& path,
                                                const QString& name) {
        platform::IRegistry& reg = platform::registry();
        platform::RegHandle key = 0;
        // The sentinels "<no key>" and "<no value>", with type 0, let a test tell a missing key
        // from a missing value in one comparison.
        if (reg.openKey(root, path, platform::KEY_READ, key) != platform::ERROR_SUCCESS)
            return {0, "<no key>"};
        std::uint32_t type = 0;
        // 1 MiB of room, well above any value these tests store.
        std::uint32_t size = 1 << 20;
        QByteArray data;
        const std::int32_t status = reg.queryValue(key, name, type, size, &data);
        reg.closeKey(key);
        if (status != platform::ERROR_SUCCESS)
            return {0, "<no value>"};
        return {type, data};
    }
};

// ---- reading ----------------------------------------------------------------------------

struct ReadCase {
    const char* what;
    platform::RegHandle root;
    const char* path;
    const char* name;
    QVariant expected; // invalid: nothing
    QString text;      // as a caller converting to text sees it
};

TEST_F(ModRegistryTest, ValuesReadByTheirType) {
    SandboxRoot::write(hive("machine.reg"), kValues);
    const QString test = QStringLiteral("Software\\Test");
    // By the cases, REG_SZ reads as a QString cut at its first zero byte, with or without a
    // terminator; REG_DWORD as a signed qint32, so fffffffe is -2, with a one-byte dword widened
    // and a five-byte one giving nothing; REG_BINARY as a QByteArray. Expandable text,
    // multi-strings and qwords read as nothing. Binary 01,02,ff becomes the single UTF-16 unit
    // 0x0201 as text, its odd last byte dropped.
    const ReadCase cases[] = {
        {"missing key", HKEY_LOCAL_MACHINE, "Software\\None", "Text", {}, ""},
        {"missing value", HKEY_LOCAL_MACHINE, "Software\\Test", "None", {}, ""},
        {"other root", HKEY_CURRENT_USER, "Software\\Test", "Text", {}, ""},
        {"text", HKEY_LOCAL_MACHINE, "software\\TEST", "text", QStringLiteral("hello"), "hello"},
        {"non-ASCII text", HKEY_LOCAL_MACHINE, "Software\\Test", "Unicode",
         QString::fromUtf8("Grüße"), QString::fromUtf8("Grüße")},
        {"default value", HKEY_LOCAL_MACHINE, "Software\\Test", "", QStringLiteral("default"),
         "default"},
        {"empty text", HKEY_LOCAL_MACHINE, "Software\\Test", "Empty text", QString(""), ""},
        {"text cut at its first NUL", HKEY_LOCAL_MACHINE, "Software\\Test", "Cut",
         QStringLiteral("ab"), "ab"},
        {"text without terminator", HKEY_LOCAL_MACHINE, "Software\\Test", "No terminator",
         QStringLiteral("ab"), "ab"},
        {"text of size 0", HKEY_LOCAL_MACHINE, "Software\\Test", "Zero size", QString(""), ""},
        {"expandable text", HKEY_LOCAL_MACHINE, "Software\\Test", "Expand", {}, ""},
        {"multi-string", HKEY_LOCAL_MACHINE, "Software\\Test", "Multi", {}, ""},
        {"qword", HKEY_LOCAL_MACHINE, "Software\\Test", "Quad", {}, ""},
        {"dword", HKEY_LOCAL_MACHINE, "Software\\Test", "Dword", QVariant::fromValue<qint32>(42),
         "42"},
        {"negative dword", HKEY_LOCAL_MACHINE, "Software\\Test", "Negative",
         QVariant::fromValue<qint32>(-2), "-2"},
        {"dword of one byte", HKEY_LOCAL_MACHINE, "Software\\Test", "Short dword",
         QVariant::fromValue<qint32>(42), "42"},
        {"dword of five bytes", HKEY_LOCAL_MACHINE, "Software\\Test", "Long dword", {}, ""},
        {"bytes", HKEY_LOCAL_MACHINE, "Software\\Test", "Binary", QByteArray("\x01\x02\xff"),
         QString(QChar(0x0201))},
        {"no bytes", HKEY_LOCAL_MACHINE, "Software\\Test", "Empty binary", QByteArray(""), ""},
        {"the first-run marker", HKEY_LOCAL_MACHINE, "Software\\Test", "No",
         QByteArray("N\0o\0", 4), "No"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant value =
            RegistryGetKeyValue(c.root, QString::fromUtf8(c.path), QString::fromUtf8(c.name));
        EXPECT_EQ(value.isValid(), c.expected.isValid());
        // Comparing typeId catches a value of the wrong kind, such as a QString for binary data,
        // that might still compare or convert alike.
        EXPECT_EQ(value.typeId(), c.expected.typeId());
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(registryValueToText(value), c.text);
    }
    // Missing keys and values read quietly, with no box.
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(RegistryValueToText, ConvertsEveryKindOfValue) {
    // Byte arrays are read as little-endian UTF-16 with an odd last byte dropped, so "N\0o" gives
    // "N" and the bytes ac,20 give U+20AC; an invalid value gives an empty string.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), QString("")},
        {QByteArray("N\0o\0", 4), QStringLiteral("No")},
        {QByteArray("N\0o", 3), QStringLiteral("N")},
        {QByteArray("\xac\x20", 2), QString(QChar(0x20ac))},
        {QVariant::fromValue<qint32>(-17), QStringLiteral("-17")},
        {QStringLiteral("text"), QStringLiteral("text")},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(registryValueToText(value), text);
        // The text is never a null QString, even for an invalid value.
        EXPECT_FALSE(registryValueToText(value).isNull());
    }
}

// ---- writing ----------------------------------------------------------------------------

TEST_F(ModRegistryTest, FirstRunMarkerIsWrittenAsFourBytesAndReadsBackAsNo) {
    // The marker is missing before the write, so the read gives an invalid QVariant.
    EXPECT_FALSE(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun).isValid());
    // Text written as REG_BINARY becomes its little-endian UTF-16 bytes without a terminator, so
    // "No" becomes 4 bytes.
    EXPECT_EQ(RegistrySetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun, QStringLiteral("No"),
                                  REG_BINARY),
              0);
    EXPECT_TRUE(SandboxRoot::read(hive("machine.reg"))
                    .contains("[HKEY_LOCAL_MACHINE\\Software\\Ombrel\\Fleetpath]\r\n"
                              "\"First Run\"=hex:4e,00,6f,00\r\n"));
    const QVariant value = RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun);
    EXPECT_EQ(value, QVariant(QByteArray("N\0o\0", 4)));
    EXPECT_EQ(registryValueToText(value), QStringLiteral("No"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A value to write, the registry type to write it as, and the exact bytes the registry must then
// hold.
struct WriteCase {
    const char* what;
    QVariant value;
    std::int32_t type;
    QByteArray bytes;
};

TEST_F(ModRegistryTest, ValuesAreWrittenAsTheirTypeAsks) {
    // REG_BINARY stores text, and numbers as text, in UTF-16 without a terminator. REG_SZ stores
    // UTF-8 plus one zero byte, 7 + 1 bytes for "Grüße", and reads byte arrays as UTF-16 first.
    // REG_DWORD stores four little-endian bytes, trims text before parsing it, rounds 2.5 half to
    // even to 2, and writes 0 for an invalid value.
    const WriteCase cases[] = {
        {"text as bytes", QStringLiteral("No"), REG_BINARY, QByteArray("N\0o\0", 4)},
        {"non-ASCII text as bytes", QString(QChar(0x20ac)), REG_BINARY, QByteArray("\xac\x20", 2)},
        {"bytes as bytes", QByteArray("\x01\x00\x02", 3), REG_BINARY,
         QByteArray("\x01\x00\x02", 3)},
        {"empty text as bytes", QString(""), REG_BINARY, QByteArray()},
        {"number as bytes", 42, REG_BINARY,
         QByteArray("4\0"
                    "2\0",
                    4)},
        {"text", QStringLiteral("hello"), REG_SZ, QByteArray("hello\0", 6)},
        {"non-ASCII text, whole", QString::fromUtf8("Grüße"), REG_SZ, QByteArray("Grüße\0", 8)},
        {"empty text", QString(""), REG_SZ, QByteArray(1, '\0')},
        {"number as text", 42, REG_SZ, QByteArray("42\0", 3)},
        {"bytes as text", QByteArray("N\0o\0", 4), REG_SZ, QByteArray("No\0", 3)},
        {"number", 42, REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        {"negative number", -7, REG_DWORD, QByteArray("\xf9\xff\xff\xff", 4)},
        {"number in text", QStringLiteral(" 12 "), REG_DWORD, QByteArray("\x0c\0\0\0", 4)},
        {"fraction, halves to even", 2.5, REG_DWORD, QByteArray("\x02\0\0\0", 4)},
        {"largest", 2147483647LL, REG_DWORD, QByteArray("\xff\xff\xff\x7f", 4)},
        {"nothing as number", QVariant(), REG_DWORD, QByteArray(4, '\0')},
    };
    // Every case writes the same value "v" over the last, so stored sees only the current case's
    // data.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RegistrySetKeyValue(HKEY_CURRENT_USER, kFleetpath, QStringLiteral("v"), c.value,
                                      c.type),
                  0);
        const auto [type, bytes] = stored(HKEY_CURRENT_USER, kFleetpath, QStringLiteral("v"));
        EXPECT_EQ(type, static_cast<std::uint32_t>(c.type));
        EXPECT_EQ(bytes, c.bytes);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ModRegistryTest, WritesThatCannotBeMadeReturnAFailureAndStoreNothing) {
    struct Case {
        const char* what;
        QVariant value;
        std::int32_t type;
        std::int32_t status;
        const char* box; // expected box text, or nullptr for none
    };
    // Text that is no number and a number above the dword range fail with ERROR_CANTWRITE and one
    // box each; a type the module does not write gives ERROR_INVALID_PARAMETER and no box.
    const Case cases[] = {
        {"text that is no number", QStringLiteral("abc"), REG_DWORD, platform::ERROR_CANTWRITE,
         "Error: 13. Type mismatch"},
        {"number too large", 5000000000LL, REG_DWORD, platform::ERROR_CANTWRITE,
         "Error: 6. Overflow"},
        {"a type the module does not write", QStringLiteral("%PATH%"), REG_EXPAND_SZ,
         platform::ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the recorder for each case makes every case count only its own box.
        boxes.shown.clear();
        EXPECT_EQ(RegistrySetKeyValue(HKEY_CURRENT_USER, kFleetpath, QStringLiteral("v"), c.value,
                                      c.type),
                  c.status);
        // Expecting "<no value>" rather than "<no key>" means the key is present while no value
        // was stored.
        EXPECT_EQ(stored(HKEY_CURRENT_USER, kFleetpath, QStringLiteral("v")).second, "<no value>");
        if (!c.box) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            continue;
        }
        // ASSERT ends the whole test on a wrong count, because otherwise shown[0] could be read
        // out of range.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("RegistrySetKeyValue"));
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::Ok);
    }
}

TEST_F(ModRegistryTest, AWriteToAKeyThatCannotBeMadeFailsOnTheInvalidHandle) {
    // A line end in the path makes key creation fail, and the value write on the resulting handle
    // answers ERROR_INVALID_HANDLE, as the backend does for handle 0.
    EXPECT_EQ(RegistrySetKeyValue(HKEY_CURRENT_USER, QStringLiteral("Software\nBad"),
                                  QStringLiteral("v"), QStringLiteral("x"), REG_SZ),
              platform::ERROR_INVALID_HANDLE);
    // A root handle the backend does not know ends the same way, again without a box.
    EXPECT_EQ(RegistrySetKeyValue(0x80000003u, kFleetpath, QStringLiteral("v"), QStringLiteral("x"),
                                  REG_SZ),
              platform::ERROR_INVALID_HANDLE);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// ---- the other operations ---------------------------------------------------------------

TEST_F(ModRegistryTest, KeysAreCreatedListedAndDeleted) {
    RegistryCreateNewKey(HKEY_CURRENT_USER, kFleetpath + QStringLiteral("\\zeta"));
    RegistryCreateNewKey(HKEY_CURRENT_USER, kFleetpath + QStringLiteral("\\Alpha"));
    RegistryCreateNewKey(HKEY_CURRENT_USER, kFleetpath + QStringLiteral("\\Alpha\\Inner"));

    // The list starts with a stale entry and count at -1, to show the call replaces both rather
    // than adding to them.
    QStringList names{QStringLiteral("stale")};
    std::int32_t count = -1;
    RegistryEnumerateSubKeys(HKEY_CURRENT_USER, kFleetpath, names, count);
    // Only direct children are listed, sorted by name; "Inner" below Alpha is not among them.
    EXPECT_EQ(names, QStringList({QStringLiteral("Alpha"), QStringLiteral("zeta")}));
    EXPECT_EQ(count, 2);

    const QString alpha = kFleetpath + QStringLiteral("\\alpha");
    // Delete matches without case and refuses a key that still has a child with
    // ERROR_ACCESS_DENIED; once the child is gone the key deletes, and a second delete finds
    // nothing.
    EXPECT_EQ(RegistryDeleteKey(HKEY_CURRENT_USER, alpha), platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryDeleteKey(HKEY_CURRENT_USER, alpha + QStringLiteral("\\inner")), 0);
    EXPECT_EQ(RegistryDeleteKey(HKEY_CURRENT_USER, alpha), 0);
    EXPECT_EQ(RegistryDeleteKey(HKEY_CURRENT_USER, alpha), platform::ERROR_FILE_NOT_FOUND);
    RegistryEnumerateSubKeys(HKEY_CURRENT_USER, kFleetpath, names, count);
    EXPECT_EQ(names, QStringList({QStringLiteral("zeta")}));
    EXPECT_EQ(count, 1);

    // A missing key enumerates to an empty list and a count of 0, overwriting both.
    RegistryEnumerateSubKeys(HKEY_CURRENT_USER, QStringLiteral("Software\\None"), names, count);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ModRegistryTest, ValuesAreListedAndDeleted) {
    for (const char* name : {"b", "A", "c"})
        RegistrySetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, QString::fromLatin1(name), 1,
                            REG_DWORD);

    QStringList names;
    std::int32_t count = 0;
    // Values come back in the order they were set, not sorted.
    RegistryEnumerateValues(HKEY_LOCAL_MACHINE, kFleetpath, names, count);
    EXPECT_EQ(names, QStringList({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")}));
    EXPECT_EQ(count, 3);

    // Deleting "a" removes "A", since value names match without case.
    EXPECT_EQ(RegistryDeleteValue(HKEY_LOCAL_MACHINE, kFleetpath, QStringLiteral("a")), 0);
    EXPECT_FALSE(
        RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, QStringLiteral("A")).isValid());
    EXPECT_EQ(RegistryDeleteValue(HKEY_LOCAL_MACHINE, kFleetpath, QStringLiteral("a")),
              platform::ERROR_FILE_NOT_FOUND);
    // Deleting below a missing key answers ERROR_FILE_NOT_FOUND, as a missing value does.
    EXPECT_EQ(RegistryDeleteValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\None"),
                                  QStringLiteral("a")),
              platform::ERROR_FILE_NOT_FOUND);
    RegistryEnumerateValues(HKEY_LOCAL_MACHINE, kFleetpath, names, count);
    EXPECT_EQ(names, QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// ---- damaged hives ----------------------------------------------------------------------

TEST_F(ModRegistryTest, DamagedHivesReadAsMissingValuesAndKeepTheirReadableKeysWhenWritten) {
    // Two keys: the Path value stands for what must survive a rewrite, and the marker is the value
    // each case writes.
    const QByteArray good = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Opera]\r\n"
                            "\"Path\"=\"C:\\\\Opera\"\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Ombrel\\Fleetpath]\r\n"
                            "\"First Run\"=hex:4e,00,6f,00\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        bool keepsCopy;
        bool pathReadable;
        bool markerReadable;
    };
    // Dropping the last 6 bytes cuts the marker line to "hex:4e,00,6" while the first key stays
    // readable; a garbage line before the good text is skipped; binary data leaves nothing
    // readable; an empty file and a UTF-16 file with a byte-order mark count as undamaged, so they
    // get no copy.
    const Case cases[] = {
        {"truncated mid-line", good.left(good.size() - 6), true, true, false},
        {"garbage bytes", QByteArray("\x00\xff\xfe\x01\x80garbage\x00\r\n", 15) + good, true, true,
         true},
        {"binary only",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                    12),
         true, false, false},
        {"empty", QByteArray(), false, false, false},
        {"UTF-16 file", utf16WithMark(good), false, true, true},
    };
    const QString opera = QStringLiteral("Software\\Opera");
    const QString path = QStringLiteral("Path");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the previous case's copy keeps each case's check apart; otherwise a later
        // damage would go to .damaged-2 and .damaged would hold older bytes.
        QFile::remove(hive("machine.reg.damaged"));
        SandboxRoot::write(hive("machine.reg"), c.bytes);

        EXPECT_EQ(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, opera, path).isValid(), c.pathReadable);
        EXPECT_EQ(
            registryValueToText(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun)),
            c.markerReadable ? QStringLiteral("No") : QString());

        // The write succeeds in every case, whatever the file held.
        EXPECT_EQ(RegistrySetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun,
                                      QStringLiteral("No"), REG_BINARY),
                  0);
        EXPECT_EQ(
            registryValueToText(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun)),
            QStringLiteral("No"));
        // After the write, Path is readable exactly where it was before: the rewrite keeps what
        // could be read and brings back nothing that could not.
        EXPECT_EQ(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, opera, path).isValid(), c.pathReadable);
        const QByteArray rewritten = SandboxRoot::read(hive("machine.reg"));
        EXPECT_TRUE(rewritten.startsWith("Windows Registry Editor Version 5.00\r\n"));
        // The new file parses without damage in every case, even when written over a UTF-16 or
        // binary file.
        EXPECT_FALSE(platform::RegHive::parse(rewritten).isDamaged());
        // A copy is kept exactly when the original counted as damaged, and it holds the original
        // bytes.
        EXPECT_EQ(QFile::exists(hive("machine.reg.damaged")), c.keepsCopy);
        if (c.keepsCopy) {
            EXPECT_EQ(SandboxRoot::read(hive("machine.reg.damaged")), c.bytes);
        }
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// ---- failures of the registry itself ----------------------------------------------------

TEST_F(ModRegistryTest, ARegistryFolderThatCannotBeMadeShowsTheFailureBox) {
    // The registry folder's parent is a regular file: this fails for root as well.
    const QString file = sandbox.path() + QStringLiteral("/plain-file");
    SandboxRoot::write(file, "x");
    // FLEETPATH_ROOT points at a regular file, so the registry folder below it cannot be made.
    qputenv("FLEETPATH_ROOT", file.toUtf8());

    // Reads find nothing, quietly.
    EXPECT_FALSE(RegistryGetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun).isValid());
    QStringList names;
    std::int32_t count = 0;
    // Its result is not checked, only that no box appears.
    RegistryEnumerateValues(HKEY_LOCAL_MACHINE, kFleetpath, names, count);
    EXPECT_EQ(RegistryDeleteValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun),
              platform::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Writes show the box and never report success.
    EXPECT_EQ(RegistrySetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun, QStringLiteral("No"),
                                  REG_BINARY),
              platform::ERROR_CANTWRITE);
    // RegistryCreateNewKey returns nothing, so its failure shows only as the second box.
    RegistryCreateNewKey(HKEY_CURRENT_USER, kFleetpath);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("RegistrySetKeyValue"));
    // Boxes come in call order, each titled with the function that failed.
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("RegistryCreateNewKey"));
    for (const auto& box : boxes.shown) {
        // Both texts start with the same number and description; what follows is not fixed by the
        // test.
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error: 76. Path not found")))
            << box.text.toStdString();
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    }
}

TEST_F(ModRegistryTest, AnUnwritableRegistryFolderShowsTheFailureBox) {
    // The owner may read and list the registry folder but not create files in it.
    QFile::setPermissions(sandbox.registry(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The write runs through test::runAsOrdinaryUser on the sandbox path, so the folder's
    // permission bits are what it meets; the exact status, and the box text beyond "Error: ", are
    // not fixed.
    test::runAsOrdinaryUser(sandbox.path(), [&] {
        const std::int32_t status = RegistrySetKeyValue(HKEY_LOCAL_MACHINE, kFleetpath, kFirstRun,
                                                        QStringLiteral("No"), REG_BINARY);
        EXPECT_NE(status, 0);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("RegistrySetKeyValue"));
        EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Error: ")));
        EXPECT_FALSE(QFile::exists(hive("machine.reg")));
    });
    // The hive file is absent both inside the run and after it.
    EXPECT_FALSE(QFile::exists(hive("machine.reg")));
}

} // namespace
} // namespace fp::ModRegistry
