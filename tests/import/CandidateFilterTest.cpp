#include "import/CandidateFilter.h"
#include "import/ImportTesting.h"
#include "import/SupportedDomains.h"

#include <gtest/gtest.h>

namespace fp::bookmarks {
namespace {

using test::FakeSiteSink;
using test::RecordingView;

class CandidateFilterTest : public ::fp::test::ProgramFixture {
protected:
    FakeSiteSink sink;
    RecordingView view;
    // Declared after sink and view, so both exist when the filter takes them.
    CandidateFilter filter{sink, view};

    void enter(const QString& candidate, const QString& comment = QStringLiteral("Name")) {
        // Every candidate's search starts again from the table's first index; tests read
        // DomainIndex afterwards to see where the search stopped.
        filter.DomainIndex = kFirstDomainIndex;
        filter.CurrentSite = candidate;
        filter.SiteComment = comment;
        filter.enterCandidate();
    }
};

// ---- Names ending in a supported domain ------------------------------------------------

struct EndingCase {
    const char* candidate;
    const char* lookedUp; // nullptr: no look-up
    int domainIndex;      // where the search stopped
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.candidate;
}

class EndingTest : public CandidateFilterTest, public ::testing::WithParamInterface<EndingCase> {};

// With resolveEveryName off the look-ups are recorded but fail, so nothing is written and only the
// cut and the stopping index are checked.
TEST_P(EndingTest, CutsToTheHostOfTheFirstEndingThatClosesIt) {
    const EndingCase& c = GetParam();
    sink.resolveEveryName = false;
    enter(QString::fromUtf8(c.candidate));
    if (c.lookedUp)
        EXPECT_EQ(sink.lookups, QStringList{QString::fromUtf8(c.lookedUp)});
    else
        EXPECT_TRUE(sink.lookups.isEmpty()) << sink.lookups.join(u' ').toStdString();
    EXPECT_EQ(filter.DomainIndex, c.domainIndex);
    EXPECT_TRUE(sink.added.isEmpty());
}

// In these cases only the end of the text or a '/' after an ending closes a host; '?', ':', a
// further ".au" or a letter do not, and matching is case-sensitive. Index 0 appears both for ".de"
// and for no match, so the look-up column tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Candidates, EndingTest,
    ::testing::Values(
        EndingCase{"www.example.com/path/page.html", "www.example.com", 18},
        EndingCase{"www.example.com", "www.example.com", 18},
        // ".com" at the start of a label, then ".org" closes the host.
        EndingCase{"www.comics.org/", "www.comics.org", 16},
        EndingCase{"www.x.comedy.net", "www.x.comedy.net", 17},
        EndingCase{"news.bbc.co.uk/world", "news.bbc.co.uk", 12},
        EndingCase{"www.chemie.de/", "www.chemie.de", 0},
        EndingCase{"www.whitehouse.gov", "www.whitehouse.gov", 9},
        // An ending in the path wins when it comes first in the table.
        EndingCase{"www.example.net/files/setup.com", "www.example.net/files/setup.com", 18},
        EndingCase{"www.abc.com.au/", nullptr, 0}, EndingCase{"WWW.EXAMPLE.COM", nullptr, 0},
        // What reaches the filter with a port still on it is no host of a supported domain.
        EndingCase{"www.example.com:8080/", nullptr, 0}, EndingCase{"example.com?q=1", nullptr, 0},
        EndingCase{"localhost", nullptr, 0}, EndingCase{"", nullptr, 0},
        // No look-up of what cannot be a host name.
        EndingCase{"www.ex ample.com", nullptr, 18},
        EndingCase{"www.exa\x01mple.com", nullptr, 18}));

TEST_F(CandidateFilterTest, ShowsTheCutHostAndWritesItWithoutWww) {
    enter(QStringLiteral("www.example.com/index.html"), QStringLiteral("Example"));
    EXPECT_EQ(view.adding, QStringList{QStringLiteral("Adding: www.example.com")});
    ASSERT_EQ(sink.added.size(), 1);
    EXPECT_EQ(sink.added[0],
              (FakeSiteSink::Added{QStringLiteral("192.0.2.1"), QStringLiteral("example.com"),
                                   QStringLiteral("Example")}));
    EXPECT_EQ(filter.CurrentSite, QStringLiteral("example.com"));
}

// The host is shown before it is looked up, so a name that fails to resolve still appears in the
// view.
TEST_F(CandidateFilterTest, AHostThatDoesNotResolveIsShownButNotWritten) {
    sink.resolveEveryName = false;
    enter(QStringLiteral("www.nowhere.org"));
    EXPECT_EQ(view.adding, QStringList{QStringLiteral("Adding: www.nowhere.org")});
    EXPECT_TRUE(sink.added.isEmpty());
}

TEST_F(CandidateFilterTest, LookUpsKeepToTheLengthsOfHostNames) {
    // 63 characters is the longest label a host name may have; the 64-character label is one over,
    // so only the first name is looked up.
    const QString label63(63, QLatin1Char('a'));
    const QString label64(64, QLatin1Char('a'));
    enter(label63 + QStringLiteral(".com"));
    enter(label64 + QStringLiteral(".com"));
    // 250 characters before ".com": 254 in all.
    QString tooLong;
    while (tooLong.size() < 250)
        tooLong += QStringLiteral("abcdefghi.");
    enter(tooLong.left(250) + QStringLiteral(".com"));
    // 249 + 4 = 253 characters, the longest host name, so this one is looked up; the view shows
    // only the two names looked up.
    enter(tooLong.left(249) + QStringLiteral(".com"));
    EXPECT_EQ(sink.lookups,
              (QStringList{label63 + QStringLiteral(".com"), tooLong.left(249) + ".com"}));
    EXPECT_EQ(view.adding.size(), 2);
}

TEST_F(CandidateFilterTest, MillionsOfEndingsNeitherExhaustTheStackNorLookAnythingUp) {
    QString candidate;
    // 500,000 repeats of ".comx", 2,500,000 characters: each ".com" is followed by 'x' and closes
    // nothing, so the search ends at index 0 with no look-up.
    for (int i = 0; i < 500000; ++i)
        candidate += QStringLiteral(".comx");
    enter(candidate);
    EXPECT_TRUE(sink.lookups.isEmpty());
    EXPECT_EQ(filter.DomainIndex, 0);
}

TEST_F(CandidateFilterTest, EveryEndingOfTheTableIsTriedInOrder) {
    sink.resolveEveryName = false;
    QStringList expected;
    // Walks the table from kFirstDomainIndex down to 0 with one host per ending, followed by '/';
    // each must stop at its own index, and the look-ups must come in that order.
    for (int index = kFirstDomainIndex; index >= 0; --index) {
        const QString host = QStringLiteral("host") + QString(kSupportedDomains[size_t(index)]);
        enter(host + QStringLiteral("/"));
        EXPECT_EQ(filter.DomainIndex, index) << host.toStdString();
        expected.append(host);
    }
    EXPECT_EQ(sink.lookups, expected);
    // Pins the table at 19 endings, so adding or removing one fails here until the expectations
    // are revisited.
    EXPECT_EQ(kSupportedDomains.size(), 19u);
}

// ---- Numeric addresses -----------------------------------------------------------------

struct NumericCase {
    const char* candidate;
    const char* written; // nullptr: nothing written
};

void PrintTo(const NumericCase& c, std::ostream* out) {
    *out << c.candidate;
}

class NumericTest : public CandidateFilterTest,
                    public ::testing::WithParamInterface<NumericCase> {};

TEST_P(NumericTest, WritesTheAddressAsAddressAndHostWithoutALookUp) {
    const NumericCase& c = GetParam();
    enter(QString::fromUtf8(c.candidate), QStringLiteral("Router"));
    // Numeric addresses bypass both the look-up and the view; the same text is written as address
    // and host.
    EXPECT_TRUE(sink.lookups.isEmpty());
    EXPECT_TRUE(view.adding.isEmpty());
    if (!c.written) {
        EXPECT_TRUE(sink.added.isEmpty());
        return;
    }
    const QString address = QString::fromUtf8(c.written);
    EXPECT_EQ(sink.added, (QList<FakeSiteSink::Added>{{address, address, "Router"}}));
}

// The address ends at '/', ':', '?' or '#'. It needs exactly four parts, none empty, each 0 to 255
// without a leading zero; a letter after a number refuses the text.
INSTANTIATE_TEST_SUITE_P(
    Candidates, NumericTest,
    ::testing::Values(NumericCase{"192.168.0.1", "192.168.0.1"},
                      NumericCase{"192.168.0.1/admin/", "192.168.0.1"},
                      NumericCase{"10.0.0.1:8080/", "10.0.0.1"},
                      NumericCase{"0.0.0.0?x", "0.0.0.0"},
                      NumericCase{"255.255.255.255#top", "255.255.255.255"},
                      // Not four numbers from 0 to 255: no address, and
                      // no supported ending either.
                      NumericCase{"10.0.0.7x", nullptr}, NumericCase{"10.0.0.1234", nullptr},
                      NumericCase{"10.0.0", nullptr}, NumericCase{"10.0.0.1.5", nullptr},
                      NumericCase{"256.1.1.1", nullptr}, NumericCase{"010.0.0.1", nullptr},
                      NumericCase{"1.2.3.", nullptr}, NumericCase{"12ab.cd.ef.7/", nullptr}));

// A name that begins with a digit is a host like any other: cut to its ending, looked up and
// written under its name, never taken apart as an address.
TEST_F(CandidateFilterTest, HostNamesBeginningWithADigitAreLookedUp) {
    const struct {
        const char* candidate;
        const char* host;
    } cases[] = {{"9gag.com", "9gag.com"},
                 {"1password.com/", "1password.com"},
                 {"4chan.org/b/", "4chan.org"},
                 {"3com.com", "3com.com"},
                 {"1.2.example.com/", "1.2.example.com"},
                 {"192.168.0.1.example.net/", "192.168.0.1.example.net"},
                 {"www.1und1.de", "1und1.de"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        // The records are cleared for each case so it can expect exactly its own single look-up
        // and write.
        sink.lookups.clear();
        sink.added.clear();
        enter(QString::fromUtf8(c.candidate), QStringLiteral("Digits"));
        const QString host = QString::fromUtf8(c.host);
        EXPECT_EQ(sink.lookups.size(), 1);
        EXPECT_EQ(sink.added, (QList<FakeSiteSink::Added>{{"192.0.2.1", host, "Digits"}}));
    }
}

TEST_F(CandidateFilterTest, ANumericTextTooLongForAnAddressIsNotWritten) {
    // The first part has 301 digits, far beyond 255 and beyond any integer type; such text must
    // not be written however it is converted.
    enter(QStringLiteral("1") + QString(300, QLatin1Char('0')) + QStringLiteral(".2.3.4"));
    EXPECT_TRUE(sink.added.isEmpty());
}

} // namespace
} // namespace fp::bookmarks
