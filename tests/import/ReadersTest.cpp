/*
 * Checks the bookmark readers against single lines, small inline files and exported sample files.
 * For bookmark HTML, isNetscapeLinkLine decides whether a line is a link at all, and
 * parseNetscapeLink takes its URL and name or throws RuntimeError. collectNetscapeLinks hands each
 * link to a callback in file order, and firstNetscapeLink gives only the first. For hotlists,
 * collectOperaEntries delivers each entry that a URL line closes, and hasOperaEntry gives a yes or
 * no for the whole text. Names and URLs are compared as written, entities included.
 */
#include "import/ImportTesting.h"
#include "import/NetscapeBookmarks.h"
#include "import/OperaHotlist.h"
#include "platform/RuntimeError.h"

#include <gtest/gtest.h>

namespace fp::bookmarks {

// Prints a Bookmark as {url | name} so a failed list comparison shows both fields. It sits in
// fp::bookmarks beside Bookmark, where gtest's argument-dependent lookup finds it.
void PrintTo(const Bookmark& bookmark, std::ostream* out) {
    *out << '{' << bookmark.url.toStdString() << " | " << bookmark.name.toStdString() << '}';
}

namespace {

using Bookmarks = QList<Bookmark>;

// Shorthand for an expected Bookmark; UTF-8 decoding lets the literals carry accented names.
Bookmark bm(const char* url, const char* name) {
    return {QString::fromUtf8(url), QString::fromUtf8(name)};
}

// ---- Netscape link lines ---------------------------------------------------------------

struct LinkCase {
    const char* line;
    bool link;      // a link line at all
    bool malformed; // a link line whose URL or name has no end
    // Compared only when the line is a link and not malformed.
    Bookmark expected;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.line;
}

class NetscapeLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NetscapeLinkTest, TakesUrlAndNameAsWritten) {
    const LinkCase& c = GetParam();
    const QByteArrayView line(c.line);
    // ASSERT, so a wrongly classified line stops before any parsing is tried.
    ASSERT_EQ(isNetscapeLinkLine(line), c.link);
    if (!c.link)
        return;
    // A malformed link line must throw RuntimeError with number 5 in particular, not merely some
    // failure.
    if (c.malformed) {
        try {
            parseNetscapeLink(line);
            FAIL() << "a malformed link line was accepted";
        } catch (const RuntimeError& failure) {
            EXPECT_EQ(failure.number(), 5);
        }
        return;
    }
    EXPECT_EQ(parseNetscapeLink(line), c.expected);
}

// Tags are recognised in all upper or all lower case, but a mixed-case line is not a link line.
// Entities such as &amp; stay undecoded in the name. An unquoted HREF, a missing closing quote or
// a missing end tag each make the line malformed.
INSTANTIATE_TEST_SUITE_P(
    Lines, NetscapeLinkTest,
    ::testing::Values(
        LinkCase{R"(<DT><A HREF="http://a.com/" ADD_DATE="1">Alpha</A>)", true, false,
                 bm("http://a.com/", "Alpha")},
        LinkCase{R"(<dt><a href="http://a.com/">lower</a>)", true, false,
                 bm("http://a.com/", "lower")},
        LinkCase{R"(<DT><A HREF="http://a.com/">Tom &amp; Jerry &#39;s</A>)", true, false,
                 bm("http://a.com/", "Tom &amp; Jerry &#39;s")},
        // The name runs from the last `">` to the first end tag after it.
        LinkCase{R"(<A HREF="u" ICON="data:x">x">y</A> z</A>)", true, false, bm("u", "y")},
        LinkCase{R"(<A HREF="u">x</a> y</A>)", true, false, bm("u", "x")},
        // The URL's end is searched from its second character on.
        LinkCase{R"(<A HREF="" ADD_DATE="1">x</A>)", true, false, bm("\" ADD_DATE=", "x")},
        LinkCase{R"(<A HREF="http://a.com>x</A>)", true, true, {}},
        LinkCase{R"(<A HREF="http://a.com/">x)", true, true, {}},
        LinkCase{R"(<A HREF=http://a.com/>x</A>)", true, true, {}},
        LinkCase{R"(<A HREF=")", true, true, {}},
        LinkCase{R"(<DT><H3 ADD_DATE="1">Folder</H3>)", false, false, {}},
        LinkCase{R"(<DT><a HREF="http://a.com/">mixed</A>)", false, false, {}},
        LinkCase{"", false, false, {}}));

// Gathers every link that collectNetscapeLinks hands over, in the order given; a malformed line
// throws out of this helper.
Bookmarks netscapeLinks(const QByteArray& content) {
    Bookmarks links;
    collectNetscapeLinks(content, [&](Bookmark&& link) { links.append(link); });
    return links;
}

TEST(NetscapeFileTest, AMalformedLinkEndsTheReadingAfterTheLinksBeforeIt) {
    // The second link lacks its end tag, so reading throws there: A has already reached the
    // callback, and C is never read although it is well formed.
    const QByteArray content = "<DL><p>\r\n<DT><A HREF=\"http://a.com/\">A</A>\r\n"
                               "<DT><A HREF=\"http://b.com/\">B\r\n"
                               "<DT><A HREF=\"http://c.com/\">C</A>\r\n";
    Bookmarks links;
    EXPECT_THROW(collectNetscapeLinks(content, [&](Bookmark&& link) { links.append(link); }),
                 RuntimeError);
    EXPECT_EQ(links, Bookmarks{bm("http://a.com/", "A")});
    // firstNetscapeLink stops at the first link, so the damaged line after it does not matter;
    // text with no link line gives an empty result.
    EXPECT_EQ(firstNetscapeLink(content), bm("http://a.com/", "A"));
    EXPECT_FALSE(firstNetscapeLink("<H1>Bookmarks</H1>\n<DL><p>\n</DL>\n"));
}

TEST(NetscapeFileTest, FirefoxExportGivesEveryLinkOfEveryFolderInFileOrder) {
    const QByteArray content =
        ::fp::test::SandboxRoot::read(test::bookmarkData("firefox-export.html"));
    // The CRLF line ends are asserted first so the test really covers them. The expected list
    // keeps non-web schemes, an address with a port and encoded entities as written, with all
    // folders flattened into one ordered list.
    ASSERT_TRUE(content.contains("\r\n"));
    EXPECT_EQ(netscapeLinks(content),
              (Bookmarks{bm("https://www.example.com/start?lang=en", "Example &amp; Co"),
                         bm("https://news.bbc.co.uk/", "BBC News"),
                         bm("http://www.abc.net.au/news/", "ABC Australia"),
                         bm("https://www.wikipedia.org/", "Wikipedia"),
                         bm("http://192.168.1.20:8080/admin", "Router"),
                         bm("ftp://ftp.debian.org/debian/", "Debian FTP"),
                         bm("place:sort=8&maxResults=10", "Most Visited"),
                         bm("https://www.heise.de/", "Caf\u00e9 Z\u00fcrich &lt;heise&gt;"),
                         bm("https://www.debian.org/releases/", "Debian Releases")}));
}

TEST(NetscapeFileTest, ChromeExportGivesEveryLinkOfEveryFolderInFileOrder) {
    const QByteArray content =
        ::fp::test::SandboxRoot::read(test::bookmarkData("chrome-export.html"));
    // This sample must use bare LF line ends, the other line-end form next to the CRLF sample
    // above.
    ASSERT_FALSE(content.contains('\r'));
    EXPECT_EQ(netscapeLinks(content),
              (Bookmarks{bm("https://github.com/", "GitHub"),
                         bm("https://doc.qt.io/qt-6/qstring.html", "QString Class | Qt Core 6"),
                         bm("https://en.cppreference.com/w/cpp/20", "C++20 - cppreference.com"),
                         bm("https://www.gov.uk/", "Welcome to GOV.UK"),
                         bm("chrome://settings/", "Settings"),
                         bm("https://www.spiegel.de/politik/", "Politik - DER SPIEGEL")}));
}

// ---- Opera hotlists --------------------------------------------------------------------

TEST(OperaFileTest, AnOpera7HotlistGivesEveryEntryOfEveryFolderInFileOrder) {
    const QByteArray content =
        ::fp::test::SandboxRoot::read(test::bookmarkData("opera7-hotlist.adr"));
    // The sample must hold ID lines for the test to cover them; one expected URL itself carries
    // ?ID=42 and must not be taken for such a line.
    ASSERT_TRUE(content.contains("\tID="));
    Bookmarks entries;
    collectOperaEntries(content, [&](Bookmark&& entry) { entries.append(entry); });
    EXPECT_EQ(entries,
              (Bookmarks{bm("http://www.opera.com/", "Opera Software"),
                         bm("https://www.regjeringen.no/en/", "Regjeringen"),
                         bm("http://forum.example.org/viewtopic.php?ID=42", "Forum thread"),
                         bm("https://9gag.com/", "9GAG"),
                         bm("http://intranet.example.net:8080/start", "Intranet"),
                         bm("http://www.meteoschweiz.ch/", "Z\u00fcrich Wetter"),
                         bm("http://192.168.1.1/", "Router")}));
}

// One hotlist text, with the entries collectOperaEntries must deliver and the answer hasOperaEntry
// must give.
struct HotlistCase {
    const char* title;
    const char* content;
    Bookmarks expected;
    bool hasEntry;
};

// Cases are named by their title in gtest output.
void PrintTo(const HotlistCase& c, std::ostream* out) {
    *out << c.title;
}

class OperaHotlistTest : public ::testing::TestWithParam<HotlistCase> {};

TEST_P(OperaHotlistTest, GivesTheEntriesThatCloseWithAUrl) {
    const HotlistCase& c = GetParam();
    Bookmarks entries;
    collectOperaEntries(c.content, [&](Bookmark&& entry) { entries.append(entry); });
    EXPECT_EQ(entries, c.expected);
    // Both readers run on the same text, and the answers need not agree: the UNIQUEID case expects
    // true from hasOperaEntry although nothing is collected.
    EXPECT_EQ(hasOperaEntry(c.content), c.hasEntry);
}

// A header with an options line and a blank line but no entry: neither reader finds anything in
// it.
const char kHeader[] = "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n";

// The cases trace how an entry closes. A URL line ends it, so a NAME after the URL is lost.
// CREATED or UNIQUEID before the URL ends the entry and drops it, while ID lines are passed over.
// A new #URL starts afresh without hiding the entry that follows, and a folder's NAME is not
// inherited. Fields may be indented by tabs or spaces, and lines may end in CR LF or LF.
INSTANTIATE_TEST_SUITE_P(
    Files, OperaHotlistTest,
    ::testing::Values(HotlistCase{"one entry",
                                  "Opera Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=Opera\r\n"
                                  "\tURL=http://www.opera.com/\r\n\tCREATED=976296138\r\n",
                                  {bm("http://www.opera.com/", "Opera")},
                                  true},
                      HotlistCase{
                          "a folder's name is not the next entry's",
                          "#FOLDER\n\tNAME=Trash\n\tCREATED=1\n\n#URL\n\tURL=http://a.no/\n\n"
                          "#URL\n  NAME=Second\n  URL=http://b.nl/\n",
                          {bm("http://a.no/", ""), bm("http://b.nl/", "Second")},
                          true},
                      HotlistCase{"a later name replaces an earlier one",
                                  "#URL\n\tNAME=first\n\tNAME=second\n\tURL=http://a.com/\n",
                                  {bm("http://a.com/", "second")},
                                  true},
                      HotlistCase{"an entry closed without a URL is skipped",
                                  "#URL\n\tNAME=lost\n\tCREATED=1\n\tURL=http://lost.com/\n"
                                  "#URL\n\tNAME=kept\n\tURL=http://kept.com/\n",
                                  {bm("http://kept.com/", "kept")},
                                  true},
                      HotlistCase{"an entry cut short by the next one does not hide it",
                                  "#URL\n\tNAME=cut\n#URL\n\tNAME=next\n\tURL=http://next.com/\n",
                                  {bm("http://next.com/", "next")},
                                  true},
                      HotlistCase{"an ID line before the name is passed over",
                                  "#URL\r\n\tID=4\r\n\tNAME=Opera\r\n\tURL=http://www.opera.com/"
                                  "\r\n\tCREATED=1\r\n",
                                  {bm("http://www.opera.com/", "Opera")},
                                  true},
                      HotlistCase{"an ID line after the name is passed over",
                                  "#URL\n  NAME=late id\n  ID=9\n  URL=http://late.com/\n",
                                  {bm("http://late.com/", "late id")},
                                  true},
                      HotlistCase{"a URL holding ?ID= still closes its entry",
                                  "#URL\n\tURL=http://a.com/view?ID=3\n\tNAME=after\n",
                                  {bm("http://a.com/view?ID=3", "")},
                                  true},
                      HotlistCase{"a field whose name ends in ID is no ID line",
                                  "#URL\n\tNAME=x\n\tUNIQUEID=7\n\tURL=http://x.com/\n",
                                  {},
                                  true},
                      HotlistCase{"only a header", kHeader, {}, false},
                      HotlistCase{"an entry that never closes", "#URL\r\n\tNAME=x\r\n", {}, false},
                      HotlistCase{"an empty file", "", {}, false}));

} // namespace
} // namespace fp::bookmarks
