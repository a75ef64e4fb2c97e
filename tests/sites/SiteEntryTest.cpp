#include "sites/SiteEntry.h"
#include "sites/SiteList.h"

#include <gtest/gtest.h>

namespace fp::sites {

void PrintTo(const SiteColumns& c, std::ostream* os) {
    *os << "{" << c.address.toStdString() << " | " << c.host.toStdString() << " | "
        << c.comment.toStdString() << "}";
}

namespace {

const QString kNbsp(QChar(0x00A0));

TEST(SiteEntry, LineIsAddressHostCommentMarkerAndTheFilesLineEnd) {
    EXPECT_EQ(formatSiteEntry(QStringLiteral("192.0.2.10"), QStringLiteral("example.com"),
                              QStringLiteral("Home"), LineEnd::CrLf),
              QByteArray("192.0.2.10\texample.com\t#Home - Ombrel Fleetpath\r\n"));
    EXPECT_EQ(formatSiteEntry(QStringLiteral("192.0.2.10"), QStringLiteral("example.com"),
                              QString(), LineEnd::Lf),
              QByteArray("192.0.2.10\texample.com\t# - Ombrel Fleetpath\n"));
}

TEST(SiteEntry, LineBreaksInFieldsBecomeBlanks) {
    const QByteArray line = formatSiteEntry(
        QStringLiteral("1.2.3.4\r\n"), QStringLiteral("a\nb"),
        QStringLiteral("x\r\n127.0.0.1 evil") + QChar(0) + QStringLiteral("y"), LineEnd::CrLf);
    EXPECT_EQ(line, QByteArray("1.2.3.4  \ta b\t#x  127.0.0.1 evil y - Ombrel Fleetpath\r\n"));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line.count('\r'), 1);
}

TEST(SiteEntry, ParseStringSplitsAtTheFirstTwoSeparators) {
    struct Case {
        QString line;
        SiteColumns expected;
    };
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
    for (const char* line : {"127.0.0.1 localhost", "", "# comment", "1.1.1.1\tonly one tab"})
        EXPECT_FALSE(Parse_String(QString::fromLatin1(line)).has_value()) << line;
}

TEST(SiteEntry, OtherLinesShowSensiblyInTheColumns) {
    struct Case {
        QByteArray line;
        SiteColumns expected;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(displayColumns(c.line), c.expected) << c.line.toStdString();
}

TEST(SiteList, RowsKeepTheirBytesAndLineEnds) {
    const QByteArray content("# comment\r\n\r\n127.0.0.1 localhost\nmac\rline\r\n"
                             "1.2.3.4\ta\t#x\ty - Ombrel Fleetpath z - Ombrel Fleetpath\r\nlast");
    SiteList list = SiteList::fromBytes(content);
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(list.columns(3).address, QStringLiteral("mac"));
    EXPECT_EQ(list.toBytes(), content);

    // A removed row takes its line with it; the unterminated last line is ended once others follow.
    list.remove(6);
    list.remove(0);
    EXPECT_EQ(list.toBytes(),
              QByteArray("\r\n127.0.0.1 localhost\nmac\rline\r\n"
                         "1.2.3.4\ta\t#x\ty - Ombrel Fleetpath z - Ombrel Fleetpath\r\n"));
    SiteList unterminated = SiteList::fromBytes("a\r\nb");
    unterminated.append({QStringLiteral("1.1.1.1"), QStringLiteral("c"), QString()});
    EXPECT_EQ(unterminated.toBytes(), QByteArray("a\r\nb\r\n1.1.1.1\tc\t# - Ombrel Fleetpath\r\n"));
}

TEST(SiteList, EditedRowsAreWrittenAsSiteEntries) {
    SiteList list = SiteList::fromBytes("127.0.0.1 localhost\n# keep\n");
    list.setColumns(
        0, {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("loop")});
    EXPECT_TRUE(list.isEdited(0));
    EXPECT_FALSE(list.isEdited(1));
    EXPECT_EQ(list.toBytes(),
              QByteArray("127.0.0.1\tlocalhost\t#loop - Ombrel Fleetpath\n# keep\n"));
}

TEST(SiteList, EditedAndAddedRowsShowLineBreaksAsTheFileWillHoldThem) {
    SiteList list = SiteList::fromBytes("a\r\n");
    const SiteColumns broken{QStringLiteral("1.1.1.1\n"), QString::fromLatin1("h\0x", 3),
                             QStringLiteral("two\r\nlines")};
    const SiteColumns shown{QStringLiteral("1.1.1.1 "), QStringLiteral("h x"),
                            QStringLiteral("two  lines")};
    list.setColumns(0, broken);
    list.append(broken);
    for (std::int32_t row = 0; row < list.count(); ++row)
        EXPECT_EQ(list.columns(row), shown) << row;
    const SiteList reread = SiteList::fromBytes(list.toBytes());
    ASSERT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.columns(1).comment, shown.comment);
}

TEST(SiteList, ListsAppendInOrder) {
    SiteList first = SiteList::fromBytes("a\r\n");
    first.append({QStringLiteral("1.1.1.1"), QStringLiteral("x"), QString()});
    first.append(SiteList::fromBytes("b\nc"));
    EXPECT_EQ(first.count(), 4);
    EXPECT_EQ(first.columns(1).host, QStringLiteral("x"));
    EXPECT_EQ(first.toBytes(), QByteArray("a\r\n1.1.1.1\tx\t# - Ombrel Fleetpath\r\nb\nc"));
}

} // namespace
} // namespace fp::sites
