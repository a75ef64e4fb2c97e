#include "MainWindowFixture.h"

#include "platform/Elevation.h"
#include "sites/SingleSite.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

namespace fp::test {
namespace {

// Writes through the helper, whose start the system is still asking the password for: the
// question is open while `asking` runs.
class AskingElevation final : public platform::IElevation {
public:
    explicit AskingElevation(std::function<void()> asking) : m_asking(std::move(asking)) {}
    bool needed(const QString&) override { return true; }
    QByteArray send(const QByteArrayList&) override {
        platform::noticeAuthentication(true);
        m_asking();
        platform::noticeAuthentication(false);
        return "OK";
    }
    void endSession() override {}

private:
    std::function<void()> m_asking;
};

const QString kNotFound =
    QStringLiteral("IP Address: Unable to locate host. Either bad URL or you are offline.");

class SingleSiteTest : public MainWindowFixture {
protected:
    void SetUp() override {
        writeHosts("127.0.0.1 localhost\r\n");
        show();
    }

    // Types a URL and a comment, presses OK and answers the message; returns what it said.
    SeenDialog add(const QString& url, const QString& comment = {}) {
        txtURL()->setText(url);
        txtComment()->setText(comment);
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->cmdSingleOK_Click();
        EXPECT_TRUE(answers.finished());
        return answers.seen().value(0);
    }

    // The controls are back to their resting state after every outcome.
    void expectResting(bool boxesCleared = true) const {
        EXPECT_TRUE(child<QWidget>("cmdSingleOK")->isEnabled());
        EXPECT_TRUE(child<QWidget>("cmdSE")->isEnabled());
        EXPECT_FALSE(child<QWidget>("lblWorking")->isVisible());
        if (boxesCleared) {
            EXPECT_EQ(txtURL()->text(), QString());
            EXPECT_EQ(txtComment()->text(), QString());
        }
    }
};

TEST_F(SingleSiteTest, OutcomesOfOneAddition) {
    struct Case {
        const char* what;
        QString url;
        bool resolves;
        platform::EchoResult echo;
        QString message;
        QByteArray written;
    };
    const platform::EchoResult answered{true, platform::EchoResult::Success, 5};
    const platform::EchoResult silent{false, platform::EchoResult::TimedOut, 0};
    const Case cases[] = {
        {"the prompt",
         sites::urlPrompt(),
         true,
         answered,
         QStringLiteral("You must Enter An URL First."),
         {}},
        {"nothing typed",
         QString(),
         true,
         answered,
         QStringLiteral("You must Enter An URL First."),
         {}},
        {"unknown name", QStringLiteral("nowhere.example"), false, answered, kNotFound, {}},
        {"answered", QStringLiteral("http://www.Site.example/index.html"), true, answered,
         QStringLiteral("Website Has Been Added!"),
         "192.0.2.7\tSite.example\t#Un-named - Ombrel Fleetpath\n"},
        {"silent", QStringLiteral("site.example"), true, silent,
         QStringLiteral("Website Has Been Added!"),
         "192.0.2.7\tsite.example\t#Un-named - Ombrel Fleetpath\n"},
    };
    for (const Case& c : cases) {
        writeHosts("");
        window->store().setTotalSites(3);
        network.addresses.clear();
        network.echoResult = c.echo;
        if (c.resolves) {
            network.addresses.insert(QStringLiteral("www.Site.example"), {192, 0, 2, 7});
            network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
        }
        const SeenDialog seen = add(c.url);
        EXPECT_EQ(seen.text(QStringLiteral("lblDone")), c.message) << c.what;
        EXPECT_EQ(hosts(), c.written) << c.what;
        EXPECT_EQ(window->store().TotalSites(), c.written.isEmpty() ? 3 : 4) << c.what;
        EXPECT_EQ(caption("lblTotalSites"), c.written.isEmpty() ? QStringLiteral("3 Total Sites")
                                                                : QStringLiteral("4 Total Sites"))
            << c.what;
        expectResting(c.message != QStringLiteral("You must Enter An URL First."));
    }
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(SingleSiteTest, MessageIsCentredWhenTheEchoWentUnanswered) {
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    const std::pair<platform::EchoResult, bool> cases[] = {
        {{false, platform::EchoResult::TimedOut, 0}, true},
        {{true, platform::EchoResult::Success, 1}, false},
    };
    for (const auto& [echo, centred] : cases) {
        network.echoResult = echo;
        Qt::Alignment alignment;
        txtURL()->setText(QStringLiteral("site.example"));
        {
            ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
            answers.inspecting([&](QWidget* dialog) {
                alignment = dialog->findChild<QLabel*>(QStringLiteral("lblDone"))->alignment();
            });
            window->cmdSingleOK_Click();
            ASSERT_TRUE(answers.finished());
        }
        EXPECT_EQ(bool(alignment & Qt::AlignHCenter), centred) << echo.status;
    }
}

TEST_F(SingleSiteTest, TypedTextIsReducedToTheHostLookedUp) {
    struct Case {
        QString typed;
        QString lookedUp; // empty: no look-up at all
    };
    const Case cases[] = {
        {QStringLiteral("HTTP://Example.com/a/b"), QStringLiteral("Example.com")},
        {QStringLiteral("https://secure.example/"), QStringLiteral("secure.example")},
        {QStringLiteral("http:host.example"), QStringLiteral("st.example")},
        {QStringLiteral("ftp://files.example"), QStringLiteral("ftp:")},
        // A port and a "user@" part are no part of the host.
        {QStringLiteral("localhost:8080"), QStringLiteral("localhost")},
        {QStringLiteral("http://me:secret@www.example.com:8080/x"),
         QStringLiteral("www.example.com")},
        {QStringLiteral("9gag.example:443"), QStringLiteral("9gag.example")},
        {QStringLiteral("  spaced.example  "), QStringLiteral("spaced.example")},
        {QStringLiteral("b\u00fccher.example"), QStringLiteral("xn--bcher-kva.example")},
        {QStringLiteral("/"), QString()},
        {QStringLiteral("http://"), QString()},
        {QString(300, QLatin1Char('a')), QString()},
    };
    for (const Case& c : cases) {
        network.lookups.clear();
        const SeenDialog seen = add(c.typed);
        EXPECT_EQ(seen.text(QStringLiteral("lblDone")), kNotFound) << c.typed.toStdString();
        if (c.lookedUp.isEmpty())
            EXPECT_TRUE(network.lookups.isEmpty()) << c.typed.toStdString();
        else
            EXPECT_EQ(network.lookups, QStringList{c.lookedUp}) << c.typed.toStdString();
    }
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n");
}

TEST_F(SingleSiteTest, PastedLineBreaksNeverReachTheHostsFile) {
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    add(QStringLiteral("site.example"), QStringLiteral("first\nsecond\r\n127.0.0.1 evil"));
    EXPECT_EQ(
        hosts(),
        "127.0.0.1 localhost\r\n192.0.2.7\tsite.example\t#first second  127.0.0.1 evil - Ombrel "
        "Fleetpath\r\n");
}

TEST_F(SingleSiteTest, EnterDuringTheWaitDoesNotStartASecondAddition) {
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    int presses = 0;
    // The first wait processes events: the keys arrive then.
    QTimer::singleShot(0, [&] {
        ++presses;
        window->Form_KeyDown(13, 0);
        window->cmdSingleOK_Click();
    });
    add(QStringLiteral("site.example"));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(network.lookups.size(), 1);
    EXPECT_EQ(hosts().count("site.example"), 1);
}

// The user closes the window while the addition waits: the run ends there, silently.
TEST_F(SingleSiteTest, WindowClosedDuringTheWaitEndsTheAdditionQuietly) {
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    txtURL()->setText(QStringLiteral("site.example"));
    QTimer::singleShot(0, [&] { window->close(); });
    window->cmdSingleOK_Click(); // a message now would fail the test as unexpected
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(network.lookups.isEmpty());
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n");
    EXPECT_FALSE(windowBusy());
}

TEST_F(SingleSiteTest, ReadOnlyHostsFolderIsReportedAndNothingIsLost) {
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    QFile::remove(hostsPath());
    QDir(sandbox.windows()).mkdir(QStringLiteral("Hosts")); // the hosts file cannot be written
    txtURL()->setText(QStringLiteral("site.example"));
    window->cmdSingleOK_Click(); // no "Website Has Been Added!" after a failed write
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Add_To_List")));
    EXPECT_EQ(window->store().TotalSites(), 1);
    expectResting(false);
    EXPECT_EQ(txtURL()->text(), QStringLiteral("site.example")); // to try again
}

TEST_F(SingleSiteTest, TheCaptionSaysWhileThePasswordIsAskedFor) {
    const QString notice = QStringLiteral("Waiting for the administrator password ... - ");
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    QStringList captions;
    AskingElevation elevation([&] { captions.append(window->windowTitle()); });
    platform::ScopedService<platform::IElevation> scope(elevation);
    const SeenDialog seen = add(QStringLiteral("site.example"));
    EXPECT_EQ(seen.text(QStringLiteral("lblDone")), QStringLiteral("Website Has Been Added!"));
    EXPECT_EQ(captions, QStringList{notice + ui::frmMain::standardCaption()});
    EXPECT_EQ(window->windowTitle(), ui::frmMain::standardCaption());

    // An import's progress stays in the caption, and with it the "%" that keeps the tabs.
    ModalAnswers closing(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    const bool noticedDuringTheRun = importTwoFavorites([&] {
        const QString progress = window->windowTitle();
        platform::noticeAuthentication(true);
        EXPECT_EQ(window->windowTitle(), notice + progress);
        platform::noticeAuthentication(false);
        EXPECT_EQ(window->windowTitle(), progress);
    });
    EXPECT_TRUE(noticedDuringTheRun);
    EXPECT_TRUE(closing.finished());
}

TEST_F(SingleSiteTest, ClickInABoxSelectsAllOfIt) {
    txtURL()->setText(sites::urlPrompt());
    QTest::mouseClick(txtURL(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(txtURL()->selectedText(), sites::urlPrompt());
    txtComment()->setText(QStringLiteral("note"));
    QTest::mouseClick(txtComment(), Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(txtComment()->selectedText(), QStringLiteral("note"));
}

// The real resolver and echo: localhost is pinned to 127.0.0.1, under its bare name however
// it was typed.
TEST_F(SingleSiteTest, LocalhostIsAddedForReal) {
    platform::ScopedService<platform::INetwork> real(
        platform::backendInstance<platform::INetwork>());
    for (const QString& typed : {QStringLiteral("localhost"), QStringLiteral("localhost:8080"),
                                 QStringLiteral("http://me@localhost:8080/admin")}) {
        SCOPED_TRACE(typed.toStdString());
        writeHosts("127.0.0.1 localhost\r\n");
        const SeenDialog seen = add(typed, QStringLiteral("loop"));
        EXPECT_EQ(seen.text(QStringLiteral("lblDone")), QStringLiteral("Website Has Been Added!"));
        EXPECT_EQ(hosts(),
                  "127.0.0.1 localhost\r\n127.0.0.1\tlocalhost\t#loop - Ombrel Fleetpath\r\n");
    }
}

} // namespace
} // namespace fp::test
