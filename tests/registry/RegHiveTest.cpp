/*
 * These tests check RegHive, which reads registry editor export files into a tree of keys and
 * values and writes that tree back as text. Keys are reached from top() with find or ensure, using
 * path parts that splitPath makes from a backslash-separated path. Each HiveValue keeps its name,
 * its numeric type and its data as raw bytes. toBytes writes the tree, while isDamaged and damage
 * report lines that could not be read. A damaged file still gives a hive of whatever did read, and
 * that hive writes and reads back cleanly.
 */
#include "platform/linux/RegHive.h"
#include "platform/Registry.h"
#include "support/SandboxRoot.h"
#include "support/TestFiles.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

namespace fp::platform {
namespace {

using test::SandboxRoot;
using test::utf16WithMark;

// Reads the fixture that holds one value of every kind under
// HKEY_LOCAL_MACHINE\SOFTWARE\Ombrel\Fleetpath; the tests below use it as input and as the
// expected output.
QByteArray everyKind() {
    return SandboxRoot::read(QStringLiteral(FLEETPATH_TEST_DATA "/registry/every-kind.reg"));
}

// Walks from top() along the parts splitPath makes and returns null when either the key or the
// value is absent, so tests can also check that something was left out.
const HiveValue* findValue(RegHive& hive, const QString& keyPath, const QString& name) {
    const HiveKey* key = hive.top().find(RegHive::splitPath(keyPath));
    return key ? key->value(name) : nullptr;
}

// REG_SZ data as the hive stores it: the UTF-8 bytes plus one NUL, so text("v") is the two bytes
// 'v', 0.
QByteArray text(const char* utf8) {
    return QByteArray(utf8) + '\0';
}
// UTF-16LE bytes plus a two-byte terminator; for "A" this gives 41 00 00 00, the same data that
// the hex(2) value line case expects.
QByteArray utf16z(const QString& s) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray(encoder.encode(s)) + QByteArray(2, '\0');
}

// ---- the registry editor's own files ----------------------------------------------------

TEST(RegHive, WindowsExportRoundTripsByteForByte) {
    // The fixture must come back identical, so the writer has to reproduce its key order, name
    // case, CRLF line ends and hex line wrapping.
    const QByteArray bytes = everyKind();
    const RegHive hive = RegHive::parse(bytes);
    EXPECT_FALSE(hive.isDamaged());
    EXPECT_EQ(hive.toBytes(), bytes);
}

TEST(RegHive, Utf16FileWithByteOrderMarkReadsLikeUtf8AndIsWrittenAsUtf8) {
    // The UTF-16 input is decoded on reading, but toBytes writes UTF-8, so the output equals the
    // original UTF-8 fixture and not the UTF-16 input.
    const RegHive hive = RegHive::parse(utf16WithMark(everyKind()));
    EXPECT_FALSE(hive.isDamaged());
    EXPECT_EQ(hive.toBytes(), everyKind());
}

TEST(RegHive, EveryValueKindKeepsItsTypeAndBytes) {
    struct Case {
        const char* name;
        std::uint32_t type;
        QByteArray data;
    };
    // The bytes 0 through 99 take about 300 characters as hex, so in the fixture this value spans
    // several continuation lines.
    QByteArray longBinary;
    for (int i = 0; i < 100; ++i)
        longBinary.append(static_cast<char>(i));
    // The empty name is the default value. Type 0x100 has no REG_ name, and text data that holds a
    // NUL or has no terminator must be kept exactly as stored. All of these sit under the same
    // Fleetpath key.
    const Case cases[] = {
        {"", REG_SZ, text("Default text")},
        {"First Run", REG_BINARY, QByteArray("N\0o\0", 4)},
        {"Path", REG_SZ, text("C:\\Program Files\\Opera\\")},
        {"Quoted", REG_SZ, text("say \"hi\" = \"bye\"")},
        {"Unicode", REG_SZ, text("Grüße – 東京")},
        {"Empty", REG_SZ, text("")},
        {"Count", REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        {"All bits", REG_DWORD, QByteArray("\xff\xff\xff\xff", 4)},
        {"Expand", REG_EXPAND_SZ, utf16z(QStringLiteral("%SystemRoot%\\system32;%SystemRoot%"))},
        {"Multi", REG_MULTI_SZ, QByteArray("o\0n\0e\0\0\0t\0w\0o\0\0\0\0\0", 18)},
        {"Quad", REG_QWORD, QByteArray("\1\2\3\4\5\6\7\x08", 8)},
        {"None", REG_NONE, QByteArray()},
        {"Custom", 0x100, QByteArray("\xff")},
        {"Empty binary", REG_BINARY, QByteArray()},
        {"Embedded NUL", REG_SZ, QByteArray("ab\0cd\0", 6)},
        {"Long binary", REG_BINARY, longBinary},
    };
    RegHive hive = RegHive::parse(everyKind());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is given in lower case, unlike the fixture, and it still finds the key because
        // names compare without case.
        const HiveValue* value =
            findValue(hive, QStringLiteral("hkey_local_machine\\software\\ombrel\\fleetpath"),
                      QString::fromUtf8(c.name));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
    // In the file this name is written with an escaped backslash and an escaped quote; after
    // reading, it is the plain text.
    const HiveValue* escapedName =
        findValue(hive, QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Ombrel\\Fleetpath\\Settings"),
                  QStringLiteral("Name with \\ and \""));
    ASSERT_NE(escapedName, nullptr);
    EXPECT_EQ(escapedName->data, text("v"));
}

// ---- value lines ------------------------------------------------------------------------

struct LineCase {
    // The single value line that is placed under key K.
    const char* line;
    // False means the line must be dropped whole and the hive must be marked damaged; type and
    // data are checked only when the line is readable.
    bool readable;
    std::uint32_t type = 0;
    QByteArray data = {};
};

class ValueLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ValueLine, ReadsAsItsTypeAndBytesOrIsLeftOut) {
    const LineCase& c = GetParam();
    // The header, the section line and the CRLF ends are fixed, so the only thing that varies is
    // the line under test.
    const QByteArray file = QByteArray("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\K]\r\n") +
                            c.line + "\r\n\r\n";
    RegHive hive = RegHive::parse(file);
    const HiveKey* key =
        hive.top().find({QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("K")});
    ASSERT_NE(key, nullptr);
    // Any unreadable line sets the damage flag, and a readable one never does.
    EXPECT_EQ(hive.isDamaged(), !c.readable);
    if (!c.readable) {
        // An unreadable line leaves no value behind, not even a partly read one.
        EXPECT_TRUE(key->values().empty());
        return;
    }
    ASSERT_EQ(key->values().size(), 1u);
    EXPECT_EQ(key->values()[0].type, c.type);
    EXPECT_EQ(key->values()[0].data, c.data);
}

// Readable cases: spaces around the name and the "=" are allowed; a lone backslash before a
// character that is not an escape is kept; dword takes up to 8 hex digits in either case; the type
// in hex(N) is hexadecimal, so hex(b) is 11, REG_QWORD; hex data may be empty; a trailing "\"
// joins the next line. Unreadable cases include an odd digit, an empty or trailing comma, nine
// dword digits (more than 32 bits), and "C:\" whose backslash escapes the closing quote.
INSTANTIATE_TEST_SUITE_P(
    RegHive, ValueLine,
    ::testing::Values(
        LineCase{R"("a"="text")", true, REG_SZ, text("text")},
        LineCase{R"(  "a" = "spaced"  )", true, REG_SZ, text("spaced")},
        LineCase{R"(@="default")", true, REG_SZ, text("default")},
        LineCase{R"("a"="C:\\dir\\")", true, REG_SZ, text("C:\\dir\\")},
        LineCase{R"("a"="C:\Windows")", true, REG_SZ, text("C:\\Windows")},
        LineCase{R"("a"="say \"hi\"")", true, REG_SZ, text("say \"hi\"")},
        LineCase{R"("a"=dword:0000002A)", true, REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        LineCase{R"("a"=DWORD:1)", true, REG_DWORD, QByteArray("\1\0\0\0", 4)},
        LineCase{R"("a"=hex:4E,00, 6f ,00)", true, REG_BINARY, QByteArray("N\0o\0", 4)},
        LineCase{R"("a"=HEX:01)", true, REG_BINARY, QByteArray("\1")},
        LineCase{R"("a"=hex(2):41,00,00,00)", true, REG_EXPAND_SZ, QByteArray("A\0\0\0", 4)},
        LineCase{R"("a"=hex(7):00,00)", true, REG_MULTI_SZ, QByteArray(2, '\0')},
        LineCase{R"("a"=hex(b):01,00,00,00,00,00,00,00)", true, REG_QWORD,
                 QByteArray("\1\0\0\0\0\0\0\0", 8)},
        LineCase{R"("a"=hex(4):2a,00,00,00)", true, REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        LineCase{R"("a"=hex(ffff0000):)", true, 0xffff0000u, QByteArray()},
        LineCase{"\"a\"=hex:01,02,\\\r\n  03,04", true, REG_BINARY, QByteArray("\1\2\3\4")},
        LineCase{R"("a"=hex:4e,0)", false}, LineCase{R"("a"=hex:4e,,00)", false},
        LineCase{R"("a"=hex:4e,00,)", false}, LineCase{R"("a"=hex:zz)", false},
        LineCase{R"("a"=hex(:00)", false}, LineCase{R"("a"=hex(2)00)", false},
        LineCase{R"("a"=dword:123456789)", false}, LineCase{R"("a"=dword:xyz)", false},
        LineCase{R"("a"=dword:)", false}, LineCase{R"("a"=word:1)", false},
        LineCase{R"("a"="unterminated)", false}, LineCase{R"("a"="C:\")", false},
        LineCase{R"("a"="x" junk)", false}, LineCase{R"("a")", false}, LineCase{R"(a=1)", false},
        LineCase{R"("a"=)", false}));

// Comment lines, even indented ones, and blank lines are skipped. "=-" deletes a value set earlier
// in the file, and a [-path] line removes a key made earlier, so K ends with "kept" only and no
// sub keys.
TEST(RegHive, CommentsBlankLinesAndRemovalsAreUnderstood) {
    RegHive hive = RegHive::parse("Windows Registry Editor Version 5.00\n"
                                  "; a comment\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\K]\n"
                                  "   ; indented comment\n"
                                  "\"gone\"=\"1\"\n"
                                  "\"kept\"=\"2\"\n"
                                  "\"gone\"=-\n"
                                  "[HKEY_CURRENT_USER\\K\\Old]\n"
                                  "[-HKEY_CURRENT_USER\\K\\Old]\n");
    EXPECT_FALSE(hive.isDamaged());
    const HiveKey* key =
        hive.top().find(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\K")));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->value(QStringLiteral("gone")), nullptr);
    EXPECT_NE(key->value(QStringLiteral("kept")), nullptr);
    EXPECT_TRUE(key->subKeys().empty());
}

// The older REGEDIT4 header is accepted the same way as the version 5.00 header.
TEST(RegHive, OldRegedit4HeaderIsAccepted) {
    RegHive hive = RegHive::parse("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"b\"\r\n");
    EXPECT_FALSE(hive.isDamaged());
    EXPECT_NE(findValue(hive, QStringLiteral("HKEY_CURRENT_USER\\K"), QStringLiteral("a")),
              nullptr);
}

// After a continuation "\", the section line that follows is not taken as more hex. Value a is
// dropped and damage is flagged, yet key L and its value b are still read.
TEST(RegHive, ACutHexValueDoesNotSwallowTheSectionAfterIt) {
    RegHive hive = RegHive::parse("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\K]\r\n"
                                  "\"a\"=hex:01,\\\r\n"
                                  "[HKEY_CURRENT_USER\\L]\r\n"
                                  "\"b\"=\"x\"\r\n");
    EXPECT_TRUE(hive.isDamaged());
    EXPECT_EQ(findValue(hive, QStringLiteral("HKEY_CURRENT_USER\\K"), QStringLiteral("a")),
              nullptr);
    EXPECT_NE(findValue(hive, QStringLiteral("HKEY_CURRENT_USER\\L"), QStringLiteral("b")),
              nullptr);
}

// ---- names ------------------------------------------------------------------------------

TEST(RegHive, NamesCompareWithoutCaseAndKeepTheCaseFirstWritten) {
    // The second assignment, "NAME", overwrites the data of "Name" but keeps its first spelling.
    // The section written in other case reuses the existing keys and adds only Fleetpath, with
    // Fleetpath's own spelling.
    RegHive hive = RegHive::parse("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\Software\\Ombrel]\r\n"
                                  "\"Name\"=\"1\"\r\n"
                                  "\"NAME\"=\"2\"\r\n\r\n"
                                  "[hkey_current_user\\SOFTWARE\\OMBREL\\Fleetpath]\r\n\r\n");
    EXPECT_FALSE(hive.isDamaged());
    const HiveValue* value = findValue(hive, QStringLiteral("HKEY_CURRENT_USER\\software\\ombrel"),
                                       QStringLiteral("name"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->name, QStringLiteral("Name"));
    EXPECT_EQ(value->data, text("2"));
    const QByteArray written = hive.toBytes();
    EXPECT_TRUE(written.contains("[HKEY_CURRENT_USER\\Software\\Ombrel\\Fleetpath]\r\n"));
    EXPECT_FALSE(written.contains("NAME"));
}

TEST(RegHive, SubKeysAreWrittenInTheRegistrysNameOrder) {
    // A default-constructed hive is empty, and keys are made here directly with ensureSubKey, in
    // an order that is not sorted.
    RegHive hive;
    HiveKey& root = hive.top().ensureSubKey(QStringLiteral("HKEY_CURRENT_USER"));
    // Sorting is done on upper-cased names: '_' (0x5F) comes after the upper-case letters (0x41 to
    // 0x5A), so "_x" is written last, although in lower case it would come first.
    for (const char* name : {"_x", "b", "A", "a1"})
        root.ensureSubKey(QString::fromLatin1(name));
    const QByteArray written = hive.toBytes();
    // Upper-case order: "A" < "A1" < "B" < "_X".
    const qsizetype a = written.indexOf("\\A]"), a1 = written.indexOf("\\a1]"),
                    b = written.indexOf("\\b]"), x = written.indexOf("\\_x]");
    EXPECT_LT(a, a1);
    EXPECT_LT(a1, b);
    EXPECT_LT(b, x);
}

// ---- writing ----------------------------------------------------------------------------

TEST(RegHive, TextValuesAreWrittenAsQuotedText) {
    // The name and the data both have their quotes and backslashes escaped. Non-ASCII text is
    // written as UTF-8, and the line ends with CRLF.
    RegHive hive;
    hive.top()
        .ensure(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\K")))
        .setValue(QStringLiteral("v \"1\""), REG_SZ, text("Grüße \"q\" C:\\"));
    EXPECT_TRUE(hive.toBytes().contains("\r\n\"v \\\"1\\\"\"=\"Grüße \\\"q\\\" C:\\\\\"\r\n"));
}

TEST(RegHive, TextValueBytesThatAreNotPlainTextAreWrittenInHexAndRoundTrip) {
    // Each of these REG_SZ byte strings cannot be written as quoted text without changing it. Such
    // data is written as hex(1), type 1 being REG_SZ, so the type and the exact bytes survive a
    // reread.
    const QByteArray cases[] = {
        QByteArray(),                       // no terminator at all
        QByteArray("ab"),                   // no terminator
        QByteArray("a\0b\0", 4),            // NUL inside
        QByteArray("a\0\0", 3),             // two terminators
        QByteArray("\xff\xfe\0", 3),        // not UTF-8
        QByteArray("line1\r\nline2\0", 13), // a line end would split the line
    };
    for (const QByteArray& data : cases) {
        SCOPED_TRACE(data.toHex().toStdString());
        RegHive hive;
        hive.top()
            .ensure(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\K")))
            .setValue(QStringLiteral("v"), REG_SZ, data);
        const QByteArray written = hive.toBytes();
        EXPECT_TRUE(written.contains("\"v\"=hex(1):"));
        RegHive reread = RegHive::parse(written);
        EXPECT_FALSE(reread.isDamaged());
        const HiveValue* value =
            findValue(reread, QStringLiteral("HKEY_CURRENT_USER\\K"), QStringLiteral("v"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->data, data);
    }
}

// The 1000 bytes are i*7 cut to a char, under the unnamed type 0x1234.
TEST(RegHive, LongHexValuesAreBrokenIntoLinesOfAtMostEightyCharacters) {
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(static_cast<char>(i * 7));
    RegHive hive;
    hive.top()
        .ensure(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\K")))
        .setValue(QStringLiteral("v"), 0x1234, data);
    const QByteArray written = hive.toBytes();
    // Splitting on '\n' leaves each '\r' in place, so 81 allows 80 characters plus that '\r'.
    for (const QByteArray& line : written.split('\n'))
        EXPECT_LE(line.size(), 81) << line.constData();
    // The type is written in hexadecimal with no 0x prefix.
    EXPECT_TRUE(written.contains("\"v\"=hex(1234):"));
    RegHive reread = RegHive::parse(written);
    const HiveValue* value =
        findValue(reread, QStringLiteral("HKEY_CURRENT_USER\\K"), QStringLiteral("v"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, data);
}

// Files written by other programs may end without a line end: their last line reads like any
// other.
TEST(RegHive, ALastLineWithoutItsLineEndReadsLikeAnyOther) {
    struct Case {
        const char* last;
        std::uint32_t type;
        QByteArray data;
    };
    // "dword:0000" is a short but complete number, 0. In the last case the continuation line
    // itself ends the file.
    const Case cases[] = {
        {R"("a"=dword:1)", REG_DWORD, QByteArray("\1\0\0\0", 4)},
        {R"("a"=dword:0000)", REG_DWORD, QByteArray(4, '\0')},
        {R"("a"=dword:0000002a)", REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        {R"("a"="text")", REG_SZ, text("text")},
        {R"("a"=hex:01,02)", REG_BINARY, QByteArray("\1\2")},
        {"\"a\"=hex:01,\\\r\n  02", REG_BINARY, QByteArray("\1\2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // Each last line is tried both bare and followed by a space and a tab.
        for (const char* trailing : {"", " \t"}) {
            RegHive hive = RegHive::parse(
                QByteArray(
                    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n") +
                c.last + trailing);
            // On failure, damage() is printed to show which line was rejected.
            EXPECT_FALSE(hive.isDamaged()) << hive.damage().toStdString();
            const HiveValue* value =
                findValue(hive, QStringLiteral("HKEY_CURRENT_USER\\K"), QStringLiteral("a"));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->type, c.type);
            EXPECT_EQ(value->data, c.data);
        }
    }
    // A key line at the very end makes its key.
    RegHive hive = RegHive::parse("REGEDIT4\n[HKEY_CURRENT_USER\\Last]");
    EXPECT_FALSE(hive.isDamaged());
    EXPECT_NE(hive.top().find(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\Last"))),
              nullptr);
}

// ---- damaged files ----------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // The input file as given to parse.
    QByteArray bytes;
    // The expected value of isDamaged().
    bool damaged;
    QStringList readable; // value names of the Fleetpath key that still read
    QStringList missing;  // value names that do not
};

// Keeps everything up to and including the first occurrence of marker; the marker has to occur in
// bytes.
QByteArray cutAfter(const QByteArray& bytes, const char* marker) {
    return bytes.left(bytes.indexOf(marker) + qstrlen(marker));
}

QList<DamageCase> damageCases() {
    const QByteArray whole = everyKind();
    QByteArray garbage;
    // A fixed seed of 7 makes the 512 garbage bytes the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 512; ++i)
        garbage.append(static_cast<char>(random() & 0xFF));
    const QString first = QStringLiteral("First Run");
    const QString count = QStringLiteral("Count");
    // Empty input is not damaged but reads nothing. A cut inside a quoted text leaves the string
    // unterminated, so that value and everything after it are missing. A cut after a "\"
    // continuation loses the continued value. UTF-16 is recognised even without a byte-order mark.
    // 301 bytes ends partway through a UTF-16 unit, which counts as damage.
    return {
        {"empty", QByteArray(), false, {}, {first}},
        {"header cut", QByteArray("Windows Registry Ed"), true, {}, {first}},
        // A short number is a number: what ends the file reads like any other line.
        {"cut inside a dword", cutAfter(whole, "\"Count\"=dword:0000"), false, {first, count}, {}},
        {"cut inside a text",
         cutAfter(whole, "\"Path\"=\"C:\\\\Progr"),
         true,
         {first},
         {QStringLiteral("Path"), count}},
        {"cut inside a hex line",
         cutAfter(whole, "\"Expand\"=hex(2):25,00,5"),
         true,
         {first, count},
         {QStringLiteral("Expand")}},
        {"cut after a continuation",
         cutAfter(whole, "6f,00,74,\\\r\n"),
         true,
         {first, count},
         {QStringLiteral("Expand")}},
        {"cut inside a section name",
         cutAfter(whole, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ombrel\\Fleetpath\\Sett"),
         true,
         {first, QStringLiteral("Long binary")},
         {}},
        {"garbage before", garbage + "\r\n" + whole, true, {first, count}, {}},
        {"garbage inside",
         whole.left(200) + "\r\n" + garbage + "\r\n" + whole.mid(200),
         true,
         {count},
         {}},
        {"only garbage", garbage, true, {}, {first}},
        {"no header", whole.mid(whole.indexOf('[')), true, {first, count}, {}},
        {"UTF-16 with byte-order mark", utf16WithMark(whole), false, {first, count}, {}},
        {"UTF-16 without byte-order mark", utf16WithMark(whole).mid(2), false, {first, count}, {}},
        {"UTF-16 cut inside a character", utf16WithMark(whole).left(301), true, {}, {count}},
    };
}

TEST(RegHive, DamagedFilesReadWhatCanBeReadAndNothingElse) {
    // Each case is parsed on its own hive, and SCOPED_TRACE names the case in any failure.
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.name);
        RegHive hive = RegHive::parse(c.bytes);
        EXPECT_EQ(hive.isDamaged(), c.damaged);
        const QString fleetpath = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Ombrel\\Fleetpath");
        for (const QString& name : c.readable)
            EXPECT_NE(findValue(hive, fleetpath, name), nullptr) << name.toStdString();
        for (const QString& name : c.missing)
            EXPECT_EQ(findValue(hive, fleetpath, name), nullptr) << name.toStdString();
        // Nothing that is not a registry root is taken for a key.
        for (const auto& root : hive.top().subKeys())
            EXPECT_TRUE(root->name().startsWith(QLatin1String("HKEY_")))
                << root->name().toStdString();
        // What was read is written whole and reads back the same.
        const QByteArray written = hive.toBytes();
        // Whatever was kept from damaged input writes as an undamaged file.
        EXPECT_FALSE(RegHive::parse(written).isDamaged());
        // A second round of parsing and writing gives the same bytes, so writing is stable.
        EXPECT_EQ(RegHive::parse(written).toBytes(), written);
    }
}

} // namespace
} // namespace fp::platform
