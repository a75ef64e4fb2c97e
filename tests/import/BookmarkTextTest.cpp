#include "import/BookmarkText.h"
#include "import/ImportTesting.h"

#include <gtest/gtest.h>

namespace fp::bookmarks {
namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << '"' << c.input << '"';
}

class UrlCandidateTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UrlCandidateTest, DropsTheSchemeAndWhatIsNoPartOfTheHost) {
    EXPECT_EQ(candidateFromUrl(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlCandidateTest,
    ::testing::Values(TextCase{"http://www.example.com/a", "www.example.com/a"},
                      TextCase{"https://example.org", "example.org"},
                      TextCase{"ftp://ftp.debian.org/debian/", "ftp.debian.org/debian/"},
                      TextCase{"HTTP://WWW.EXAMPLE.COM/", "WWW.EXAMPLE.COM/"},
                      TextCase{"file:///home/me/page.com", "/home/me/page.com"},
                      TextCase{"svn+ssh://svn.example.net/", "svn.example.net/"},
                      TextCase{"www.example.com", "www.example.com"},
                      TextCase{"place:sort=8", "place:sort=8"},
                      // "://" further on is not a scheme.
                      TextCase{"www.a.com/go?u=http://b.com", "www.a.com/go?u=http://b.com"},
                      TextCase{"1http://x.com", "1http://x.com"}, TextCase{"", ""},
                      TextCase{"https", ""}, TextCase{"h", ""},
                      // A port and a "user@" part are no part of the host.
                      TextCase{"http://www.example.com:8080/", "www.example.com/"},
                      TextCase{"https://me:secret@example.org:443", "example.org"},
                      TextCase{"ftp://anonymous@ftp.debian.org/pub", "ftp.debian.org/pub"},
                      TextCase{"http://localhost:8080", "localhost"},
                      TextCase{"http://www.a.com/login?u=me@b.com:80",
                               "www.a.com/login?u=me@b.com:80"},
                      TextCase{"http://www.a.com:/", "www.a.com:/"},
                      // Without "scheme://" there is no authority to cut.
                      TextCase{"mailto:sales@example.com", "mailto:sales@example.com"},
                      TextCase{"www.example.com:8080/", "www.example.com:8080/"}));

class StartPageTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StartPageTest, LosesSchemeAndWww) {
    EXPECT_EQ(startPageCandidate(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Pages, StartPageTest,
                         ::testing::Values(TextCase{"http://www.example.com/", "example.com/"},
                                           TextCase{"https://www.example.org", "example.org"},
                                           TextCase{"http://example.de/start", "example.de/start"},
                                           TextCase{"www.example.com", "example.com"},
                                           TextCase{"example.com", "example.com"},
                                           TextCase{"http://192.168.0.1/", "192.168.0.1/"},
                                           TextCase{"http://www.example.com:8080/", "example.com/"},
                                           TextCase{"http://me@192.168.0.1:81/", "192.168.0.1/"}));

class FavoriteCommentTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FavoriteCommentTest, IsTheFileNameWithoutItsExtension) {
    EXPECT_EQ(favoriteComment(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Files, FavoriteCommentTest,
                         ::testing::Values(TextCase{"/f/Search Tools.url", "Search Tools"},
                                           TextCase{"/f/Search Tools.URL", "Search Tools"},
                                           TextCase{"/f/Search Tools.Url", "Search Tools"},
                                           TextCase{"/f.d/v1.2 notes.url", "v1.2 notes"},
                                           TextCase{"/f/plain", "plain"}));

std::vector<QByteArray> linesOf(const QByteArray& content) {
    std::vector<QByteArray> lines;
    forEachLine(content, [&](QByteArrayView line) {
        lines.push_back(line.toByteArray());
        return true;
    });
    return lines;
}

TEST(LinesTest, EndAtLfOrCrLfAndKeepALoneCr) {
    using Lines = std::vector<QByteArray>;
    EXPECT_EQ(linesOf("a\r\nb\nc"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(linesOf("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(linesOf("\r\n\n"), (Lines{"", ""}));
    EXPECT_EQ(linesOf("a\rb\n"), (Lines{"a\rb"}));
    EXPECT_EQ(linesOf(""), Lines{});
    EXPECT_EQ(linesOf(QByteArray("x\0y", 3)), (Lines{QByteArray("x\0y", 3)}));
}

TEST(LinesTest, StopWhenAsked) {
    int seen = 0;
    forEachLine("1\n2\n3\n", [&](QByteArrayView) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(ShortcutUrlTest, OnlyALineBeginningWithUpperCaseUrlCounts) {
    EXPECT_EQ(shortcutUrl("URL=http://a.com/"), QStringLiteral("http://a.com/"));
    EXPECT_EQ(shortcutUrl("URL="), QString());
    EXPECT_FALSE(shortcutUrl("url=http://a.com/"));
    EXPECT_FALSE(shortcutUrl(" URL=http://a.com/"));
    EXPECT_FALSE(shortcutUrl("BASEURL=http://a.com/"));
    // A file in another encoding still gives its host.
    EXPECT_EQ(shortcutUrl("URL=http://a.com/caf\xe9"), QStringLiteral("http://a.com/caf\u00e9"));
}

} // namespace
} // namespace fp::bookmarks
