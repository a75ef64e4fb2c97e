/*
 * Checks the listing's raw-line splitting against the site list's own columns, and then the text
 * and JSON listings of a whole file. For each sample line, listedRow must accept exactly the lines
 * for which sites::displayColumns finds an address, and must give the same address, host and
 * comment once decoded from UTF-8.
 */
#include "ctl/DecodedRows.h"

#include "sites/SiteEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace fp::ctl {
namespace {

// The fast split of plain lines must show what the site list shows.
TEST(ListingTest, RowsAreTheSiteListsColumns) {
    // The samples cover irregular spacing, two names on one line, a doubled or truncated marker, a
    // missing tab, control bytes, UTF-8, a lone Latin-1 byte, a comment line, and blank and empty
    // lines.
    const char* lines[] = {
        "127.0.0.1 localhost",
        "  10.0.0.1\t a.test  b.test   # two names ",
        "192.0.2.1\tsite.test\t#My site - Ombrel Fleetpath",
        " 192.0.2.2 \tspaced.test\t#x - Ombrel Fleetpath - Ombrel Fleetpath",
        "192.0.2.3\tonly-one-tab - Ombrel Fleetpath",
        "192.0.2.6\tOslo.test\t#O Oh - Ombrel Fleetpath",
        "192.0.2.7\tcut.test\t#Ombrel - Ombrel Fleetpat",
        "192.0.2.8\tsite.test\t - Ombrel Fleetpath",
        "10.0.0.2\x01"
        "ctl.test\x7f#\x02note",
        "192.0.2.4\tsite.test\t#caf\xc3\xa9 - Ombrel Fleetpath",
        "192.0.2.5 latin\xe9.test",
        "# only a comment",
        "   ",
        "",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        const QByteArrayView line(text);
        const sites::SiteColumns expected = sites::displayColumns(line);
        ListedRow row;
        EXPECT_EQ(listedRow(line, row), !expected.address.isEmpty());
        // The fields are compared only where a row is expected.
        if (expected.address.isEmpty())
            continue;
        EXPECT_EQ(QString::fromUtf8(row.address), expected.address);
        EXPECT_EQ(QString::fromUtf8(row.host), expected.host);
        EXPECT_EQ(QString::fromUtf8(row.comment), expected.comment);
    }
}

TEST(ListingTest, TextAndJsonListTheAddressLines) {
    // The content has CRLF line ends, a blank line and a comment line, and its last line has no
    // line end and a tab between the names. The expected output has three rows, with no carriage
    // return in any field. The two names share one host column, joined by a space. Quotes and the
    // backslash appear raw in the text and must survive JSON escaping intact.
    const QByteArray content = "# hosts\r\n127.0.0.1 localhost\r\n\r\n"
                               "192.0.2.1\tsite.test\t#say \"hi\"\\ - Ombrel Fleetpath\r\n"
                               "10.0.0.1 a.test\tb.test";
    EXPECT_EQ(listAsText(content), "127.0.0.1\tlocalhost\tother\t\n"
                                   "192.0.2.1\tsite.test\tpinned\tsay \"hi\"\\\n"
                                   "10.0.0.1\ta.test b.test\tother\t\n");
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(listAsJson(content), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
    const QJsonArray rows = json.array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toObject(),
              (QJsonObject{{QStringLiteral("address"), QStringLiteral("192.0.2.1")},
                           {QStringLiteral("host"), QStringLiteral("site.test")},
                           {QStringLiteral("comment"), QStringLiteral("say \"hi\"\\")},
                           {QStringLiteral("pinned"), true}}));
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("pinned")), QJsonValue(false));
    // A file with no address lines gives an empty JSON array followed by a newline.
    EXPECT_EQ(listAsJson("# nothing\n"), "[]\n");
}

} // namespace
} // namespace fp::ctl
