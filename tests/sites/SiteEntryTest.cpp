/*
 * Tests for how the program writes, reads and recognises its own hosts lines, and for SiteList,
 * which keeps a hosts file's lines as rows. formatSiteEntry writes address, TAB, host, TAB, '#',
 * the comment, the marker and a line end. Parse_String reads such a line back, and displayColumns
 * shows any other line in the same three columns. isSiteEntry and siteEntryFields decide on a
 * line's bytes whether the program wrote it and where its address stands. SiteList gives back
 * unedited rows byte for byte and rewrites only rows that were edited, added or partly replaced.
 */
#include "sites/SiteEntry.h"
#include "errors/Procedure.h"
#include "sites/SiteList.h"
#include "support/ProgramFixture.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace fp::sites {

// Google Test finds PrintTo by argument-dependent lookup, so it sits in fp::sites beside
// SiteColumns rather than in the anonymous namespace. It prints failed comparisons as the three
// fields between bars.
void PrintTo(const SiteColumns& c, std::ostream* os) {
    *os << "{" << c.address.toStdString() << " | " << c.host.toStdString() << " | "
        << c.comment.toStdString() << "}";
}

namespace {

// A single no-break space (U+00A0); the parse cases expect it to separate address from host as a
// TAB would.
const QString kNbsp(QChar(0x00A0));

TEST(SiteEntry, LineIsAddressHostCommentMarkerAndTheFilesLineEnd) {
    // A non-empty comment follows the '#' directly and is ended by a blank, the marker and the
    // chosen line end.
    EXPECT_EQ(formatSiteEntry(QStringLiteral("192.0.2.10"), QStringLiteral("example.com"),
                              QStringLiteral("Home"), LineEnd::CrLf),
              QByteArray("192.0.2.10\texample.com\t#Home - Ombrel Fleetpath\r\n"));
    // An empty comment still leaves '#' followed by the marker, and LineEnd::Lf ends the line with
    // LF alone.
    EXPECT_EQ(formatSiteEntry(QStringLiteral("192.0.2.10"), QStringLiteral("example.com"),
                              QString(), LineEnd::Lf),
              QByteArray("192.0.2.10\texample.com\t# - Ombrel Fleetpath\n"));
}

TEST(SiteEntry, LineBreaksInFieldsBecomeBlanks) {
    const QByteArray line = formatSiteEntry(
        QStringLiteral("1.2.3.4\r\n"), QStringLiteral("a\nb"),
        QStringLiteral("x\r\n127.0.0.1 evil") + QChar(0) + QStringLiteral("y"), LineEnd::CrLf);
    EXPECT_EQ(line, QByteArray("1.2.3.4  \ta b\t#x  127.0.0.1 evil y - Ombrel Fleetpath\r\n"));
    // The one LF and one CR left are the line end's own.
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line.count('\r'), 1);
}

TEST(SiteEntry, ParseStringSplitsAtTheFirstTwoSeparators) {
    struct Case {
        QString line;
        SiteColumns expected;
    };
    // Blanks around the address are trimmed, a TAB inside the comment is kept, the comment ends at
    // the first marker, a missing marker or an empty third field gives an empty comment, and a
    // no-break space counts as a separator.
    const Case cases[] = {
        {QStringLiteral("192.0.2.10\texample.com\t#Home - Ombrel Fleetpath"),
         {QStringLiteral("192.0.2.10"), QStringLiteral("example.com"), QStringLiteral("Home")}},
        {QStringLiteral("  10.0.0.1  \thost\t# - Ombrel Fleetpath"),
         {QStringLiteral("10.0.0.1"), QStringLiteral("host"), QString()}},
        {QStringLiteral("1.1.1.1\th\t#a\tb - Ombrel Fleetpath"),
         {QStringLiteral("1.1.1.1"), QStringLiteral("h"), QStringLiteral("a\tb")}},
        {QStringLiteral("1.1.1.1\th\t#x - Ombrel Fleetpath y - Ombrel Fleetpath"),
         {QStringLiteral("1.1.1.1"), QStringLiteral("h"), QStringLiteral("x")}},
        {QStringLiteral("1.1.1.1\th\t#no marker here"),
         {QStringLiteral("1.1.1.1"), QStringLiteral("h"), QString()}},
        {QStringLiteral("1.1.1.1") + kNbsp + QStringLiteral("h\t#c - Ombrel Fleetpath"),
         {QStringLiteral("1.1.1.1"), QStringLiteral("h"), QStringLiteral("c")}},
        {QStringLiteral("1.1.1.1\th\t"),
         {QStringLiteral("1.1.1.1"), QStringLiteral("h"), QString()}},
    };
    for (const Case& c : cases) {
        const auto columns = Parse_String(c.line);
        ASSERT_TRUE(columns.has_value()) << c.line.toStdString();
        EXPECT_EQ(*columns, c.expected) << c.line.toStdString();
    }
    // A line without two separators gives no columns: blank-separated, empty, a comment, or only
    // one TAB.
    for (const char* line : {"127.0.0.1 localhost", "", "# comment", "1.1.1.1\tonly one tab"})
        EXPECT_FALSE(Parse_String(QString::fromLatin1(line)).has_value()) << line;
}

// The address space of this process now, in bytes, as the kernel counts it.
qint64 addressSpaceBytes() {
    // VmSize is given in kB, so 123456 kB returns 126418944 bytes; -1 when the file cannot be read
    // or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

class ParseStringTest : public test::ProgramFixture {};

// Parse_String follows the procedure convention: a failure inside it (here the memory for the
// columns of a long line runs out) is reported under its own name, not its caller's, and the
// line then splits into nothing. In a child process, whose address space is limited.
TEST_F(ParseStringTest, AFailureInsideIsReportedUnderItsOwnName) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized process reserves more address space than any limit allows";
#endif
    // The address limit is set only in the child, so the test process keeps its own.
    test::runInChildProcess([&] {
        // 32 Mi QChars of two bytes each make the 64 MB that copying the address part would need.
        const QString line = QString(32 * 1024 * 1024, QLatin1Char('a')) +
                             QStringLiteral("\th\t#c - Ombrel Fleetpath");
        const qint64 now = addressSpaceBytes();
        ASSERT_GT(now, 0);
        // Room for the report, not for a copy of the address (64 MB).
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
        rlimit limit = before;
        // With VmSize at 200 MB, the cap becomes 216 MB, which is below what that copy needs.
        limit.rlim_cur = static_cast<rlim_t>(now + 16 * 1024 * 1024);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
        std::optional<SiteColumns> columns;
        Procedure caller(QStringLiteral("frmMain Fill_List"));
        // The caller's procedure runs the parse; on failure columns is left empty and one report
        // is made.
        caller.run([&] { columns = Parse_String(line); });
        ::setrlimit(RLIMIT_AS, &before);
        EXPECT_FALSE(columns.has_value());
        EXPECT_EQ(errorReports(), 1);
        EXPECT_TRUE(lastErrorText().contains(
            QStringLiteral("\r\nfrmMain Parse_String on line 120\r\nError (7) Out of memory")))
            << lastErrorText().toStdString();
    });
}

TEST(SiteEntry, OtherLinesShowSensiblyInTheColumns) {
    struct Case {
        QByteArray line;
        SiteColumns expected;
    };
    // The literal "bin\x01\x02" "ary" is split because a hex escape would otherwise take the
    // following 'a' as one of its digits.
    const Case cases[] = {
        {"127.0.0.1 localhost",
         {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QString()}},
        {"::1     localhost ip6-localhost ip6-loopback",
         {QStringLiteral("::1"), QStringLiteral("localhost ip6-localhost ip6-loopback"),
          QString()}},
        {"# The following lines are desirable",
         {QString(), QString(), QStringLiteral("The following lines are desirable")}},
        {"0.0.0.0\tads.example  # blocked",
         {QStringLiteral("0.0.0.0"), QStringLiteral("ads.example"), QStringLiteral("blocked")}},
        {"", {}},
        {"1.2.3.4\tsite\t#Mine - Ombrel Fleetpath",
         {QStringLiteral("1.2.3.4"), QStringLiteral("site"), QStringLiteral("Mine")}},
        {"caf\xe9 latin1", {QStringLiteral("caf\u00e9"), QStringLiteral("latin1"), QString()}},
        {"bin\x01\x02"
         "ary",
         {QStringLiteral("bin"), QStringLiteral("ary"), QString()}},
    };
    // The first word is shown as the address, the words up to '#' as the host and the rest as the
    // comment. A Latin-1 byte such as \xe9 shows as é, control bytes separate like blanks, and an
    // empty line gives three empty columns.
    for (const Case& c : cases)
        EXPECT_EQ(displayColumns(c.line), c.expected) << c.line.toStdString();
}

// One rule for a line the program wrote, on the line's bytes: the list of `fleetpathctl`, the
// refresh and removal of pins and the placement of new entries all ask it.
TEST(SiteEntry, AProgramsLineEndsItsCommentInTheMarkerAndPinsADottedAddress) {
    struct Case {
        const char* what;
        QByteArray line;
        bool programs;
    };
    // The UTF-8 form of a no-break space is two bytes; the Latin-1 case uses the single byte \xA0,
    // and both are accepted as separators.
    const QByteArray nbspUtf8 = "\xC2\xA0";
    const Case cases[] = {
        {"as written", "192.0.2.1\texample.com\t#Home - Ombrel Fleetpath", true},
        {"empty comment", "192.0.2.1\texample.com\t# - Ombrel Fleetpath", true},
        {"blanks around the address, blanks after the marker",
         "  192.0.2.1 \texample.com\t#x - Ombrel Fleetpath \t ", true},
        {"a TAB in the comment", "192.0.2.1\ta.example\t#tab\tinside - Ombrel Fleetpath", true},
        {"a comment beyond ASCII", "192.0.2.1\ta.example\t#caf\xC3\xA9 - Ombrel Fleetpath", true},
        {"no-break spaces as separators (UTF-8)",
         "192.0.2.1" + nbspUtf8 + "a.example" + nbspUtf8 + "#x - Ombrel Fleetpath", true},
        {"no-break spaces as separators (a Latin-1 line)",
         "192.0.2.1\xA0"
         "a.example\xA0#x\xE9 - Ombrel Fleetpath",
         true},
        {"a host beyond ASCII",
         "192.0.2.1\tb\xC3\xBC"
         "cher.example\t#x - Ombrel Fleetpath",
         true},
        {"the marker in the middle of the comment",
         "192.0.2.1\texample.com\t#a - Ombrel Fleetpath b", false},
        {"the marker in the host, a TAB after it", "192.0.2.1\texample.com - Ombrel Fleetpath\t",
         false},
        {"the marker right after the second TAB", "192.0.2.1\texample.com\t - Ombrel Fleetpath",
         false},
        {"one separator", "192.0.2.1\texample.com # - Ombrel Fleetpath", false},
        {"blank-separated", "192.0.2.1 example.com # - Ombrel Fleetpath", false},
        {"no marker", "192.0.2.1\texample.com\t#Home", false},
        {"a name for the address", "a.b.c.d\texample.com\t# - Ombrel Fleetpath", false},
        {"an octet too large", "192.0.2.300\texample.com\t# - Ombrel Fleetpath", false},
        {"a leading zero", "192.0.2.010\texample.com\t# - Ombrel Fleetpath", false},
        {"five numbers", "192.0.2.1.5\texample.com\t# - Ombrel Fleetpath", false},
        {"IPv6", "::1\texample.com\t# - Ombrel Fleetpath", false},
        {"commented out", "# 192.0.2.1\texample.com\t# - Ombrel Fleetpath", false},
        {"a no-break space inside the address",
         "192.0" + nbspUtf8 + ".2.1\texample.com\t# - Ombrel Fleetpath", false},
        {"the marker alone", " - Ombrel Fleetpath", false},
    };
    // Both functions must agree on every case. Only four dotted numbers of at most 255 with no
    // leading zero count, and only if the marker ends the comment with nothing but blanks after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSiteEntry(c.line), c.programs);
        EXPECT_EQ(siteEntryFields(c.line).has_value(), c.programs);
    }
}

// The address's bytes are found exactly, so that a refresh replaces them and nothing else.
TEST(SiteEntry, FieldsOfAProgramsLineGiveTheAddressWhereItStandsAndTheHost) {
    struct Case {
        QByteArray line;
        qsizetype start;
        qsizetype end;
        QString host;
    };
    const Case cases[] = {
        {"192.0.2.10\tExample.com\t#x - Ombrel Fleetpath", 0, 10, QStringLiteral("Example.com")},
        {"  10.0.0.1  \ta.example\t#x - Ombrel Fleetpath", 2, 10, QStringLiteral("a.example")},
        {"10.0.0.1\xC2\xA0"
         "b\xC3\xBC"
         "cher.example\t#x - Ombrel Fleetpath",
         0, 8, QStringLiteral("b\u00FCcher.example")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<SiteEntryFields> fields = siteEntryFields(c.line);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->addressStart, c.start);
        EXPECT_EQ(fields->addressEnd, c.end);
        EXPECT_EQ(fields->host, c.host);
        // Parsing exactly the bytes in that span must give the same address, so a refresh replaces
        // no more than those bytes.
        EXPECT_EQ(parseDottedAddress(c.line.sliced(c.start, c.end - c.start)), fields->address);
    }
}

TEST(SiteList, RowsKeepTheirBytesAndLineEnds) {
    const QByteArray content("# comment\r\n\r\n127.0.0.1 localhost\nmac\rline\r\n"
                             "1.2.3.4\ta\t#x\ty - Ombrel Fleetpath z - Ombrel Fleetpath\r\nlast");
    SiteList list = SiteList::fromBytes(content);
    // A lone CR ends "mac" as its own row, giving seven rows with row 3 being "mac"; "last" has no
    // line end.
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(list.columns(3).address, QStringLiteral("mac"));
    // The round trip is exact for CR LF, LF, a lone CR and an unterminated last line.
    EXPECT_EQ(list.toBytes(), content);

    // A removed row takes its line with it; the unterminated last line is ended once others follow.
    list.remove(6);
    // Row 6 goes before row 0 so that the first removal does not shift the index of the second.
    list.remove(0);
    EXPECT_EQ(list.toBytes(),
              QByteArray("\r\n127.0.0.1 localhost\nmac\rline\r\n"
                         "1.2.3.4\ta\t#x\ty - Ombrel Fleetpath z - Ombrel Fleetpath\r\n"));
    SiteList unterminated = SiteList::fromBytes("a\r\nb");
    unterminated.append({QStringLiteral("1.1.1.1"), QStringLiteral("c"), QString()});
    // "b" gains CR LF once a row follows it, and the added row is written with CR LF as well, like
    // the line before it.
    EXPECT_EQ(unterminated.toBytes(), QByteArray("a\r\nb\r\n1.1.1.1\tc\t# - Ombrel Fleetpath\r\n"));
}

TEST(SiteList, EditedRowsAreWrittenAsSiteEntries) {
    SiteList list = SiteList::fromBytes("127.0.0.1 localhost\n# keep\n");
    list.setColumns(
        0, {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("loop")});
    EXPECT_TRUE(list.isEdited(0));
    EXPECT_FALSE(list.isEdited(1));
    // The edited row is rewritten in the entry format with the file's LF, while the unedited "#
    // keep" row is given back as read.
    EXPECT_EQ(list.toBytes(),
              QByteArray("127.0.0.1\tlocalhost\t#loop - Ombrel Fleetpath\n# keep\n"));
}

// A replacement within a line keeps the rest of it as the file holds it, whatever its line end,
// not the way the program would write the row.
TEST(SiteList, APartReplacedInALineLeavesEveryOtherByteAsItWas) {
    const QByteArray pinned = "  10.0.0.1\ta\t#x - Ombrel Fleetpath  ";
    struct Case {
        const char* what;
        QByteArray before; // the line's row comes after these lines
        QByteArray end;    // its line end
        QByteArray after;
    };
    const Case cases[] = {
        {"CR LF in a file of LF lines", "# hosts\n", "\r\n", "0.0.0.0 x\n"},
        {"a lone CR", "# hosts\r\n", "\r", "0.0.0.0 x\r"},
        {"the last line, without a line end", "# hosts\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteList list = SiteList::fromBytes(c.before + pinned + c.end + c.after);
        // Replaces bytes 2 to 10 of row 1, which is exactly the address.
        list.replaceInLine(1, 2, 10, "192.0.2.200");
        EXPECT_TRUE(list.isEdited(1));
        EXPECT_EQ(list.columns(1).address, QStringLiteral("192.0.2.200"));
        // fileLine still gives the line as it was read, while toBytes gives the replaced one.
        EXPECT_EQ(list.fileLine(1), pinned);
        EXPECT_EQ(list.toBytes(),
                  c.before + "  192.0.2.200\ta\t#x - Ombrel Fleetpath  " + c.end + c.after);
    }
}

TEST(SiteList, EditedAndAddedRowsShowLineBreaksAsTheFileWillHoldThem) {
    SiteList list = SiteList::fromBytes("a\r\n");
    // The explicit length 3 keeps the NUL; without it the string would end before the x.
    const SiteColumns broken{QStringLiteral("1.1.1.1\n"), QString::fromLatin1("h\0x", 3),
                             QStringLiteral("two\r\nlines")};
    const SiteColumns shown{QStringLiteral("1.1.1.1 "), QStringLiteral("h x"),
                            QStringLiteral("two  lines")};
    list.setColumns(0, broken);
    list.append(broken);
    // Both the edited row 0 and the appended row 1 show a blank for each break, as they will be
    // written.
    for (std::int32_t row = 0; row < list.count(); ++row)
        EXPECT_EQ(list.columns(row), shown) << row;
    const SiteList reread = SiteList::fromBytes(list.toBytes());
    // Exactly two rows come back, so no break in a field produced an extra line.
    ASSERT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.columns(1).comment, shown.comment);
}

TEST(SiteList, ListsAppendInOrder) {
    SiteList first = SiteList::fromBytes("a\r\n");
    first.append({QStringLiteral("1.1.1.1"), QStringLiteral("x"), QString()});
    // The appended list's bytes "b\nc" follow unchanged, and c stays unterminated because it is
    // the last line.
    first.append(SiteList::fromBytes("b\nc"));
    EXPECT_EQ(first.count(), 4);
    EXPECT_EQ(first.columns(1).host, QStringLiteral("x"));
    EXPECT_EQ(first.toBytes(), QByteArray("a\r\n1.1.1.1\tx\t# - Ombrel Fleetpath\r\nb\nc"));
}

} // namespace
} // namespace fp::sites
