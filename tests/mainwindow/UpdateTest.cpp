/*
 * Drives the main window's Update tab against a local test server, whose base address the fixture
 * writes into the registry. The tests cover a check that finds a newer version, replies that count
 * as current, an unreachable server, presses and window closes during a transfer, the answers
 * after a patch download, and the leftovers and updater message handled at start-up. Each test
 * clicks a button and answers the modal dialog it expects through ModalAnswers, whose inspecting
 * callback runs while that dialog is open and so records the tab mid-step. TabState and lights()
 * reduce the tab to its button states and visible stage pictures, so expectations compare whole
 * snapshots. Hanging a server path and acting from a zero-delay timer lets a test step in while a
 * transfer is still waiting.
 */
#include "MainWindowFixture.h"
#include "update/TestServer.h"

#include "platform/Paths.h"
#include "platform/Signature.h"
#include "update/UpdateFiles.h"
#include "update/UpdateServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fp;
using test::ModalAnswers;

namespace {

// RTF body of the news; the first test expects it to read as "Plain Bold news" with only "Bold
// news" in bold, so a change here must keep both checks true.
const char* const kNews = "{\\rtf1\\ansi{\\fonttbl{\\f0 Verdana;}}\\f0\\fs20 Plain "
                          "{\\b Bold news}\\par}";

// Expected lblInfo text when the reply is not newer; the two carriage returns are part of the
// compared string.
QString currentVersionText() {
    return QStringLiteral("You have the most current version.\r\rThank you for using Fleetpath.");
}

// The Update tab's controls as a test reads them.
struct TabState {
    // Each flag is the isEnabled() of one button: check is cmdCheckForUpdate, patch
    // cmdGetUpdatePatch, full cmdGetUpdateFull.
    bool check;
    bool patch;
    bool full;
    // The defaulted comparison lets EXPECT_EQ compare a whole snapshot at once.
    bool operator==(const TabState&) const = default;
};

// Lets gtest print a TabState in failure messages; it sits in the same namespace as TabState so
// lookup finds it.
std::ostream& operator<<(std::ostream& out, const TabState& s) {
    return out << "{check " << s.check << ", patch " << s.patch << ", full " << s.full << "}";
}

class UpdateTest : public test::MainWindowFixture {
protected:
    // Points the update-server registry value at the test server's base before the window is
    // shown, so every request the tab makes goes to the server the test fills.
    UpdateTest() {
        ModRegistry::RegistrySetKeyValue(
            platform::HKEY_LOCAL_MACHINE, QLatin1String(update::kServerKey),
            QLatin1String(update::kServerValue), server.base(), platform::REG_SZ);
        show();
        window->selectTab(ui::frmMain::Update);
        // Bounds each transfer's wait; tests that hang a path raise it so that only their own
        // cancel or close ends the transfer.
        window->inet().setTimeout(5000);
    }
    // Runs after each test body, so a step that leaves the wait cursor set fails whichever test
    // ran it.
    ~UpdateTest() override {
        // The hourglass never outlives a step.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Reads the three buttons at the moment of the call; tests take it both inside dialog
    // callbacks and after a step.
    TabState tab() const {
        return {child<QAbstractButton>("cmdCheckForUpdate")->isEnabled(),
                child<QAbstractButton>("cmdGetUpdatePatch")->isEnabled(),
                child<QAbstractButton>("cmdGetUpdateFull")->isEnabled()};
    }
    // The names of the stage pictures shown.
    QStringList lights() const {
        QStringList shown;
        // Visible names are appended in this fixed order, so a comparison with a QStringList
        // depends on it, e.g. imgCheck1 before imgCheck2.
        for (const char* name :
             {"imgArrow1", "imgCheck1", "imgArrow2", "imgCheck2", "imgArrow3", "imgCheck3"})
            if (!child(name)->isHidden())
                shown.append(QLatin1String(name));
        return shown;
    }
    // Downloads, the updater and its message file are all looked for under the program folder.
    QString programFile(const char* name) const {
        return platform::joinPath(platform::programFolder(), QLatin1String(name));
    }

    // Serves version 3.0.1 and the news; patchFlag is the body of patchavail.yes, and nullptr
    // leaves that file unserved so the tab learns that no patch exists.
    void serveNewerVersion(const char* patchFlag = "yes") {
        server.put("/fleetpath/update/fpt.ver", "3.0.1");
        server.put("/fleetpath/update/news.rtf", kNews);
        if (patchFlag)
            server.put("/fleetpath/update/patchavail.yes", patchFlag);
    }
    // A check that finds the newer version, its news closed with "OK".
    void checkFindingNewerVersion() {
        serveNewerVersion();
        // Built before the click because the news dialog opens, and must be answered, inside it.
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmNews"));
        // An ASSERT here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdCheckForUpdate")));
        ASSERT_TRUE(answers.finished());
        // A found version leaves the check button off and both downloads on.
        ASSERT_EQ(tab(), (TabState{false, true, true}));
    }

    // Tests fill it with put(), hold a path with hang() and count what it received with
    // requests().
    test::TestServer server;
};

TEST_F(UpdateTest, ANewerVersionShowsTheFormattedNewsThenOffersBothDownloads) {
    serveNewerVersion();
    // Before any check only the check button is enabled.
    EXPECT_EQ(tab(), (TabState{true, false, false}));
    QString caption;
    QString text;
    bool boldShown = false;
    // These are filled inside the dialog callback, which runs while the news is still open.
    TabState during{};
    QStringList lightsDuring;
    bool hourglass = false;
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmNews"));
        answers.inspecting([&](QWidget* news) {
            caption = news->windowTitle();
            auto* box = news->findChild<QTextEdit*>(QStringLiteral("RichTextBox1"));
            ASSERT_NE(box, nullptr);
            text = box->toPlainText();
            QTextCursor cursor(box->document());
            // QTextCursor::charFormat gives the format of the character before the position, so
            // indexOf("Bold") + 1 reads the format of the "B" itself.
            cursor.setPosition(static_cast<int>(text.indexOf(QLatin1String("Bold"))) + 1);
            boldShown = cursor.charFormat().fontWeight() == QFont::Bold;
            during = tab();
            lightsDuring = lights();
            hourglass = QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        // Focus starts on the check button so the test can see where the step moves it.
        child("cmdCheckForUpdate")->setFocus();
        ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdCheckForUpdate")));
        ASSERT_TRUE(answers.finished());
    }
    // The keyboard moved on to the next step.
    EXPECT_EQ(window->focusWidget(), child("cmdGetUpdatePatch"));
    EXPECT_EQ(caption, QStringLiteral("You can update from version 3.0.0 to version 3.0.1"));
    EXPECT_EQ(text.trimmed(), QStringLiteral("Plain Bold news"));
    EXPECT_TRUE(boldShown);
    // While the news is open all three buttons are off, the first two checks are lit, and the wait
    // cursor is set.
    EXPECT_EQ(during, (TabState{false, false, false}));
    EXPECT_EQ(lightsDuring,
              (QStringList{QStringLiteral("imgCheck1"), QStringLiteral("imgCheck2")}));
    EXPECT_TRUE(hourglass);
    // After the news the patch flag is fetched and both downloads are offered.
    EXPECT_EQ(tab(), (TabState{false, true, true}));
    EXPECT_FALSE(windowBusy());
    EXPECT_EQ(errorReports(), 0);
}

struct CurrentCase {
    const char* reply;
};

class CurrentVersions : public UpdateTest, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentVersions, SayTheVersionIsCurrentAndResetTheTab) {
    server.put("/fleetpath/update/fpt.ver", GetParam().reply);
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdCheckForUpdate")));
    ASSERT_TRUE(answers.finished());
    // seen().at(0) is the first dialog answered, the only one this step shows.
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")), currentVersionText());
    EXPECT_EQ(tab(), (TabState{true, false, false}));
    EXPECT_EQ(lights(), QStringList{});
    // The news was never asked for.
    EXPECT_EQ(server.requests(), 1);
}

// Each reply, including an empty body and "10.0.0", is expected to give the current-version
// message against the installed 3.0.0 shown in the news caption.
INSTANTIATE_TEST_SUITE_P(UpdateTest, CurrentVersions,
                         ::testing::Values(CurrentCase{"3.0.0"}, CurrentCase{""},
                                           CurrentCase{"10.0.0"}));

TEST_F(UpdateTest, AnUnreachableServerEndsInTheFailureMessageWithTheButtonsBack) {
    // Replaces the fixture's server address with one the test expects to fail, so the step ends in
    // frmDone.
    ModRegistry::RegistrySetKeyValue(platform::HKEY_LOCAL_MACHINE,
                                     QLatin1String(update::kServerKey),
                                     QLatin1String(update::kServerValue),
                                     QStringLiteral("http://127.0.0.1:1"), platform::REG_SZ);
    TabState during{};
    QString focusDuring;
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    // Records the button states and the focused widget's name while the failure message is open.
    answers.inspecting([&](QWidget*) {
        during = tab();
        if (QWidget* focus = window->focusWidget())
            focusDuring = focus->objectName();
    });
    child("cmdCheckForUpdate")->setFocus();
    // Confirms the starting focus so the later focus checks mean something.
    ASSERT_TRUE(child("cmdCheckForUpdate")->hasFocus());
    ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdCheckForUpdate")));
    ASSERT_TRUE(answers.finished());
    // The keyboard is back on the button that can try again.
    EXPECT_EQ(window->focusWidget(), child("cmdCheckForUpdate"));
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Update failed. You can download the newest version of Ombrel "
                             "Fleetpath XP manually at: https://www.ombrel.com."));
    // "Check For Update" is back before the message.
    EXPECT_EQ(during, (TabState{true, false, false}));
    // The disabled button's focus did not fall into a status box a key cannot use.
    EXPECT_FALSE(focusDuring.startsWith(QLatin1String("txt"))) << focusDuring.toStdString();
    EXPECT_EQ(tab(), (TabState{true, false, false}));
    EXPECT_EQ(lights(), QStringList{});
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(UpdateTest, PressesDuringATransferDoNothing) {
    // The server holds the version request unanswered, so the check stays inside its transfer wait
    // until something cancels it.
    server.hang("/fleetpath/update/fpt.ver");
    // Raised so the wait cannot end on its own before the cancel below.
    window->inet().setTimeout(60000);
    bool sawTransfer = false;
    bool busyMeanwhile = false;
    bool requestArrived = false;
    // The zero-delay timer fires from inside the click's wait, because the click below does not
    // return until the check ends.
    QTimer::singleShot(0, window.get(), [&] {
        // The presses come once the server holds the request: on a loaded machine the first
        // turn of the transfer's wait can come before the connection is even made.
        requestArrived =
            QTest::qWaitFor([&] { return server.requests() == 1; }, test::dialogWait.count());
        // These two show that the presses came while both the transfer and the window were busy.
        sawTransfer = window->inet().busy();
        busyMeanwhile = windowBusy();
        // The handlers are called directly, past the buttons' enabled state, so only their own
        // busy guard can stop them.
        window->cmdCheckForUpdate_Click();
        window->cmdGetUpdateFull_Click();
        window->cmdGetUpdatePatch_Click();
        // Only the one transfer runs: ending it ends the check.
        window->inet().cancel();
    });
    // The single answer: a press that started anything would bring a second dialog.
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    // Called directly; the timer's lambda runs while this call is still waiting.
    window->cmdCheckForUpdate_Click();
    ASSERT_TRUE(answers.finished());
    EXPECT_TRUE(requestArrived);
    EXPECT_TRUE(sawTransfer);
    EXPECT_TRUE(busyMeanwhile);
    // A single request shows that no press started a second check, and the missing FPTSetup.exe
    // shows the full download never ran.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_FALSE(QFile::exists(programFile("FPTSetup.exe")));
    EXPECT_EQ(tab(), (TabState{true, false, false}));
    EXPECT_EQ(errorReports(), 0);
}

struct ClosedDuring {
    const char* step;
    const char* hangingPath;
};

class WindowClosedDuringATransfer : public UpdateTest,
                                    public ::testing::WithParamInterface<ClosedDuring> {};

// Closing the window cancels the transfer under way: the step ends at once, without a
// message for a window that is gone, and nothing half-fetched is left.
TEST_P(WindowClosedDuringATransfer, EndsItAtOnceWithoutAWord) {
    const ClosedDuring c = GetParam();
    // The download steps need a check that finds a newer version first, or their buttons stay
    // disabled.
    if (QLatin1String(c.step) != QLatin1String("cmdCheckForUpdate")) {
        ASSERT_NO_FATAL_FAILURE(checkFindingNewerVersion());
    }
    // Holds the chosen step's request so the close lands while its transfer waits.
    server.hang(c.hangingPath);
    window->inet().setTimeout(60000);
    bool closedMidTransfer = false;
    // Fires inside the step's wait, closing the window mid-transfer.
    QTimer::singleShot(0, window.get(), [&] {
        closedMidTransfer = window->inet().busy();
        window->close();
    });
    // A transfer that ran on after the close is ended here, so that the test fails, not hangs.
    bool ranOn = false;
    // Fires after 5000 ms only if the click is still processing events then; ranOn records that
    // the transfer was still running.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        ranOn = window->inet().busy();
        window->inet().cancel();
    });
    rescue.start(5000);
    // Returns only once the step has ended.
    ASSERT_TRUE(test::clickButton(window.get(), QLatin1String(c.step)));
    EXPECT_TRUE(closedMidTransfer);
    EXPECT_FALSE(ranOn);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->inet().busy());
    EXPECT_FALSE(windowBusy());
    EXPECT_EQ(errorReports(), 0);
    // Both the finished files and their .part forms must be absent, along with the updater.
    for (const char* name :
         {"FPTUpdate.exe", "FPTUpdate.exe.part", "FPTSetup.exe", "FPTSetup.exe.part", "Update.exe"})
        EXPECT_FALSE(QFile::exists(programFile(name))) << name;
    EXPECT_TRUE(launcher.launches.isEmpty());
}

// The name generator names each instance after its step, e.g. the cmdGetUpdateFull case.
INSTANTIATE_TEST_SUITE_P(
    UpdateTest, WindowClosedDuringATransfer,
    ::testing::Values(ClosedDuring{"cmdCheckForUpdate", "/fleetpath/update/fpt.ver"},
                      ClosedDuring{"cmdGetUpdatePatch", "/fleetpath/update/fptupdate.exe"},
                      ClosedDuring{"cmdGetUpdateFull", "/fleetpath/fptsetup.exe"}),
    [](const auto& info) { return std::string(info.param.step); });

struct PatchAnswer {
    // The button pressed in frmQuestion, and whether that answer is expected to close the window
    // and launch the updater.
    const char* button;
    bool closes;
};

class PatchAnswers : public UpdateTest, public ::testing::WithParamInterface<PatchAnswer> {};

TEST_P(PatchAnswers, StoreThePatchAndYesClosesTheWindowIntoTheHandOff) {
    const PatchAnswer c = GetParam();
    ASSERT_NO_FATAL_FAILURE(checkFindingNewerVersion());
    // The patch bytes are compared byte for byte with the stored FPTUpdate.exe after the download.
    server.put("/fleetpath/update/fptupdate.exe", "patch bytes");
    server.put("/fleetpath/update/fptupdate.exe.sig", "signature bytes");
    QStringList lightsDuring;
    {
        ModalAnswers answers(QLatin1String(c.button), QStringLiteral("frmQuestion"));
        // Records the lit pictures while the question is open; the third arrow must be among them.
        answers.inspecting([&](QWidget*) { lightsDuring = lights(); });
        ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdGetUpdatePatch")));
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral(
                      "Download complete. Choose YES to update now or NO to update it later."));
    }
    EXPECT_TRUE(lightsDuring.contains(QStringLiteral("imgArrow3")))
        << lightsDuring.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(test::SandboxRoot::read(programFile("FPTUpdate.exe")), "patch bytes");
    const QString updater = programFile("Update.exe");
    // Yes must close the window, write Update.exe, and record one launch whose second argument is
    // that updater's path.
    if (c.closes) {
        EXPECT_TRUE(test::waitUntilClosed(window.get()));
        EXPECT_TRUE(QFile::exists(updater));
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches.at(0).at(1), updater);
    } else {
        // Lets any queued close run before checking that the window stayed open.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(QFile::exists(updater));
        EXPECT_TRUE(launcher.launches.isEmpty());
        // After No the tab is back in its starting state.
        EXPECT_EQ(tab(), (TabState{true, false, false}));
        EXPECT_EQ(lights(), QStringList{});
    }
    EXPECT_EQ(errorReports(), 0);
}

INSTANTIATE_TEST_SUITE_P(UpdateTest, PatchAnswers,
                         ::testing::Values(PatchAnswer{"cmdYes", true},
                                           PatchAnswer{"cmdNo", false}));

TEST_F(UpdateTest, NoPatchOnTheServerIsToldAndNothingIsFetched) {
    // patchavail.yes is left unserved.
    serveNewerVersion(nullptr);
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmNews"));
        ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdCheckForUpdate")));
        ASSERT_TRUE(answers.finished());
    }
    // Snapshot taken after the check, so the next comparison counts only requests made by the
    // patch press.
    const int requests = server.requests();
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    ASSERT_TRUE(test::clickButton(window.get(), QStringLiteral("cmdGetUpdatePatch")));
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")),
              QStringLiteral("There is no upgrade patch available for the new version. Please "
                             "download the full program from our website."));
    // The patch press asks the server nothing: what the check learned answers it.
    EXPECT_EQ(server.requests(), requests);
    EXPECT_EQ(tab(), (TabState{true, false, false}));
}

TEST_F(UpdateTest, StartUpRemovesTheLeftoversAndShowsTheUpdatersMessage) {
    // Destroys the window so the leftovers are written before load() builds a new one and runs its
    // start-up.
    window.reset();
    test::SandboxRoot::write(programFile("FPTUpdate.exe"), "old patch");
    test::SandboxRoot::write(programFile("Update.exe"), "old updater");
    test::SandboxRoot::write(programFile("Update.msg"), "The update was not applied.");
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    // Start-up must show Update.msg's text, then delete all three files.
    load();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblInfo")),
              QStringLiteral("The update was not applied."));
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe")));
    EXPECT_FALSE(QFile::exists(programFile("Update.exe")));
    EXPECT_FALSE(QFile::exists(programFile("Update.msg")));
}

// The message the real updater leaves after refusing a patch is read whole in the
// information box at the next start: the box holds three lines and never grows.
class RefusedPatchMessage : public UpdateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedPatchMessage, FitsTheInformationBoxAtTheNextStart) {
    const bool withKey = GetParam();
    window.reset();
    const QByteArray patch = "#!/bin/sh\nexit 0\n";
    test::SandboxRoot::write(programFile("FPTUpdate.exe"), patch);
    // A fresh key pair; the signature below is made with its secret key over different bytes.
    const auto keys = platform::signature::generateKeyPair();
    // Signed, but for other bytes: the signature does not match.
    test::SandboxRoot::write(programFile("FPTUpdate.exe.sig"),
                             platform::signature::signDetached("other", keys.secretKey));
    // Hands off with no arguments; the process started below is the Update.exe this must leave in
    // the program folder.
    ASSERT_TRUE(update::handOffUpdate({}));
    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first so an inherited value cannot change the case; withKey then supplies the public
    // key in base64, and without it the updater has none.
    environment.remove(QStringLiteral("FLEETPATH_UPDATE_KEY"));
    if (withKey)
        environment.insert(QStringLiteral("FLEETPATH_UPDATE_KEY"),
                           QString::fromLatin1(keys.publicKey.toBase64()));
    environment.insert(QStringLiteral("FLEETPATH_UPDATE_PARENT_PID"), QStringLiteral("0"));
    updater.setProcessEnvironment(environment);
    updater.start(programFile("Update.exe"), {});
    // Waits up to 20000 ms; the refusal must leave Update.msg behind.
    ASSERT_TRUE(updater.waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(programFile("Update.msg")));

    QString text;
    int neededHeight = 0;
    int boxHeight = 0;
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmInfo"));
    answers.inspecting([&](QWidget* info) {
        auto* label = info->findChild<QLabel*>(QStringLiteral("lblInfo"));
        ASSERT_NE(label, nullptr);
        text = label->text();
        const QRect box = label->contentsRect();
        boxHeight = box.height();
        // Bounding the text within the label's width and a tall rectangle, with word wrap, gives
        // the height the wrapped message needs.
        neededHeight = QFontMetrics(label->font())
                           .boundingRect(QRect(0, 0, box.width(), 10000),
                                         int(label->alignment()) | Qt::TextWordWrap, text)
                           .height();
    });
    load();
    ASSERT_TRUE(answers.finished());
    EXPECT_TRUE(text.startsWith(QLatin1String("The update was not installed: ")))
        << text.toStdString();
    // The needed height must not exceed the box, or the message would be cut off.
    EXPECT_LE(neededHeight, boxHeight) << text.toStdString();
}

// Names the instances SignatureDoesNotMatch when the key is given and NoKey otherwise.
INSTANTIATE_TEST_SUITE_P(UpdateTest, RefusedPatchMessage, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "SignatureDoesNotMatch" : "NoKey");
});

} // namespace
