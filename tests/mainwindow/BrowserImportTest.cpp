// Each option of the Bookmarks tab over a home that holds today's browsers: a Firefox profile,
// Chromium-family profiles and Opera's own bookmarks, the sites resolving through the scripted
// network. No file dialog may come up: the modal watcher fails the test on one.
#include "MainWindowFixture.h"

#include "controls/XDWButton.h"
#include "import/ImportProgress.h"
#include "support/BrowserProfiles.h"
#include "support/ShellSupport.h"

#include <QLocale>
#include <QRadioButton>

#include <functional>

namespace fp::test {
namespace {

QByteArray entry(const char* address, const char* host, const char* comment) {
    return QByteArray(address) + '\t' + host + "\t#" + comment + " - Ombrel Fleetpath\r\n";
}

// The sites of the Firefox fixture, in the order the browser shows them (".io" is dropped).
const QByteArray kFirefoxEntries =
    entry("192.0.2.1", "debian.org", "Debian") + entry("192.0.2.2", "news.bbc.co.uk", "BBC News") +
    entry("192.0.2.3", "heise.de", "heise online") +
    entry("192.0.2.4", "wikipedia.org", "Wikipedia") + entry("192.0.2.5", "github.com", "GitHub") +
    entry("192.168.1.1", "192.168.1.1", "Router") + entry("192.0.2.6", "m.example.org", "Mobile");

// The sites of the Chromium fixture.
const QByteArray kChromiumEntries =
    entry("192.0.2.5", "github.com", "GitHub") +
    entry("192.0.2.7", "en.cppreference.com", "cppreference") +
    entry("192.0.2.1", "debian.org", "Debian") + entry("192.0.2.8", "spiegel.de", "DER SPIEGEL") +
    entry("192.168.1.1", "192.168.1.1", "Router") + entry("192.0.2.6", "m.example.org", "Mobile");

class BrowserImportTest : public MainWindowFixture {
protected:
    void SetUp() override {
        writeHosts("");
        const std::pair<const char*, platform::Ipv4Address> addresses[] = {
            {"www.debian.org", {192, 0, 2, 1}},
            {"news.bbc.co.uk", {192, 0, 2, 2}},
            {"www.heise.de", {192, 0, 2, 3}},
            {"www.wikipedia.org", {192, 0, 2, 4}},
            {"github.com", {192, 0, 2, 5}},
            {"m.example.org", {192, 0, 2, 6}},
            {"en.cppreference.com", {192, 0, 2, 7}},
            {"www.spiegel.de", {192, 0, 2, 8}},
            {"brave.com", {192, 0, 2, 9}}};
        for (const auto& [host, address] : addresses)
            network.addresses.insert(QString::fromLatin1(host), address);
        show();
        window->selectTab(ui::frmMain::Bookmarks);
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& title) { titles.append(title); });
    }

    // Runs the option's import to its closing message; returns that message's text.
    QString runWith(const char* option) {
        child<QRadioButton>(option)->click();
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        child<controls::XDWButton>("cmdBookmarksGO")->click();
        EXPECT_TRUE(answers.finished());
        return answers.seen().isEmpty() ? QString()
                                        : answers.seen().last().text(QStringLiteral("lblDone"));
    }
    QString lastProgressTitle() const {
        for (auto it = titles.crbegin(); it != titles.crend(); ++it)
            if (it->contains(QLatin1Char('%')))
                return *it;
        return {};
    }

    QStringList titles;
};

struct OptionCase {
    const char* title;
    const char* option;
    std::function<void(const QString& home)> makeHome;
    QByteArray entries;
    const char* source; // the progress caption's text for the source
};

void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.title;
}

class BrowserOptionTest : public BrowserImportTest,
                          public ::testing::WithParamInterface<OptionCase> {};

TEST_P(BrowserOptionTest, AddsTheBrowsersSitesWithoutADialogAndClosesAsSpecified) {
    const OptionCase& c = GetParam();
    c.makeHome(sandbox.home());
    EXPECT_EQ(runWith(c.option), QStringLiteral("All Bookmarks Have Been Processed."));
    EXPECT_EQ(hosts(), c.entries);
    const int sites = static_cast<int>(c.entries.count('\n'));
    EXPECT_EQ(window->store().TotalSites(), sites);
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("%1 Total Sites").arg(sites));
    EXPECT_EQ(lastProgressTitle(), QStringLiteral("Ombrel Fleetpath XP v3.0.0") +
                                       QLatin1String(c.source) + QStringLiteral("100% ] Done."));
    EXPECT_EQ(window->windowTitle(), bookmarks::standardCaption());
    EXPECT_EQ(caption("lblTotalBMs"), QStringLiteral("0 Total Bookmarks"));
    EXPECT_EQ(child<controls::XDWButton>("cmdBookmarksGO")->caption(), QStringLiteral("GO"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, BrowserOptionTest,
    ::testing::Values(
        OptionCase{"Netscape reads Firefox's default profile", "optNetscape",
                   [](const QString& home) { makeFirefoxProfile(home); }, kFirefoxEntries,
                   "  - Processing Netscape URLS:  ["},
        OptionCase{"Opera reads its own bookmarks", "optOpera",
                   [](const QString& home) {
                       writeWithFolders(home + QStringLiteral("/.config/opera/Bookmarks"),
                                        kChromiumBookmarks);
                   },
                   kChromiumEntries, "  - Processing Opera URLS:  ["},
        OptionCase{"Chromium reads every browser of the family, a URL once", "optChromium",
                   [](const QString& home) {
                       makeChromiumProfile(home);
                       makeChromiumProfile(home,
                                           QStringLiteral(".config/BraveSoftware/"
                                                          "Brave-Browser"),
                                           QStringLiteral("Default"),
                                           R"({"roots": {"bookmark_bar": {"children": [
                                               {"type": "url", "name": "GitHub",
                                                "url": "https://github.com/"},
                                               {"type": "url", "name": "Brave",
                                                "url": "https://brave.com/"}]}}})");
                   },
                   kChromiumEntries + entry("192.0.2.9", "brave.com", "Brave"),
                   "  - Processing Chromium URLS:  ["}));

TEST_F(BrowserImportTest, TheChromiumOptionIsTheFourthInTheKeyboardOrder) {
    QWidget* opera = child("optOpera");
    QWidget* chromium = child("optChromium");
    EXPECT_EQ(opera->nextInFocusChain(), chromium);
    EXPECT_EQ(chromium->nextInFocusChain(), child("cmdBookmarksGO"));
    // One group: choosing it leaves the others unchosen.
    child<QRadioButton>("optChromium")->click();
    for (const char* other : {"optIE", "optNetscape", "optOpera"})
        EXPECT_FALSE(child<QRadioButton>(other)->isChecked()) << other;
}

TEST_F(BrowserImportTest, AChromiumRunWithoutABrowserAsksForAFileAndCancelsWithTheDialog) {
    child<QRadioButton>("optChromium")->click();
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    FakeFileDialogs dialogs;
    child<controls::XDWButton>("cmdBookmarksGO")->click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")),
              QStringLiteral("Cancelled At Users Request."));
    EXPECT_EQ(dialogs.opens, 1);
    EXPECT_EQ(hosts(), "");
}

} // namespace
} // namespace fp::test
