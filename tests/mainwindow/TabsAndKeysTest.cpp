#include "MainWindowFixture.h"

#include <QDir>

#include "controls/XLinkLabel.h"
#include "platform/Launcher.h"
#include "sites/SingleSite.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>
#include <utility>

namespace fp::test {
namespace {

class TabsAndKeysTest : public MainWindowFixture {
protected:
    void SetUp() override {
        writeHosts("192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n");
        show();
    }
    int frameInFront() const { return child<QStackedWidget>("fraOptions")->currentIndex(); }
    void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
    }
};

TEST_F(TabsAndKeysTest, TabsCarryTheirCaptionsAndTips) {
    const char* captions[] = {"Single URL", "Bookmarks", "Edit URLS",
                              "About",      "Help File", "Update"};
    ASSERT_EQ(tabs()->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tabs()->tabText(i), QLatin1String(captions[i]));
    EXPECT_EQ(tabs()->tabToolTip(5), QStringLiteral("Check for update."));
    for (int tab = 1; tab <= 6; ++tab) {
        if (tab == ui::frmMain::HelpFile)
            continue;
        window->selectTab(tab);
        EXPECT_EQ(frameInFront(), tab - 1) << tab;
    }
}

// The arrow keys reach every page, the Update tab too, without stopping on "Help File"
// (which would open the help and go back); F1 opens the help from anywhere.
TEST_F(TabsAndKeysTest, ArrowsReachEveryPageAndF1OpensTheHelp) {
    QDir().mkpath(sandbox.program() + QStringLiteral("/help"));
    SandboxRoot::write(sandbox.program() + QStringLiteral("/help/index.html"), "<html>");
    tabs()->setFocus();
    QList<int> reached{window->selectedTab()};
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Right);
        reached.append(window->selectedTab());
    }
    EXPECT_EQ(reached, (QList<int>{1, 2, 3, 4, 6, 6, 6}));
    press(Qt::Key_Left);
    EXPECT_EQ(window->selectedTab(), ui::frmMain::About);
    EXPECT_EQ(frameInFront(), ui::frmMain::About - 1);
    EXPECT_TRUE(launcher.launches.isEmpty());

    child<QWidget>("txtURL")->setFocus();
    press(Qt::Key_F1);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0][1], sandbox.program() + QStringLiteral("/help/index.html"));
    EXPECT_EQ(window->selectedTab(), ui::frmMain::About);
}

TEST_F(TabsAndKeysTest, ImportInProgressKeepsItsFrameInFront) {
    window->selectTab(ui::frmMain::Bookmarks);
    window->setWindowTitle(QStringLiteral("42% - Processing"));
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    tabs()->setCurrentIndex(2);
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ..."));
    EXPECT_EQ(frameInFront(), 1);
    EXPECT_EQ(listedRows(), 0);
}

// The caption is derived from the window's one busy state: a run's progress in it keeps the
// tabs, and the tabs are free again when the run ends.
TEST_F(TabsAndKeysTest, CaptionFollowsTheBusyState) {
    ASSERT_TRUE(QDir().mkpath(sandbox.home() + QStringLiteral("/Favorites")));
    // Two sites: the caption carries the share while the second is written.
    for (const char* name : {"alpha", "beta"}) {
        SandboxRoot::write(sandbox.home() +
                               QStringLiteral("/Favorites/%1.url").arg(QLatin1String(name)),
                           "[InternetShortcut]\r\nURL=http://" + QByteArray(name) + ".com/\r\n");
        network.addresses.insert(QString::fromLatin1(name) + QStringLiteral(".com"),
                                 {192, 0, 2, 1});
    }
    window->selectTab(ui::frmMain::Bookmarks);
    bool triedDuringTheRun = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!window->windowTitle().contains(QLatin1Char('%')))
            return;
        user.stop();
        triedDuringTheRun = true;
        tabs()->setCurrentIndex(ui::frmMain::SingleUrl - 1);
        EXPECT_EQ(frameInFront(), ui::frmMain::Bookmarks - 1);
    });
    user.start(0);
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));

    window->cmdBookmarksGO_Click();

    EXPECT_TRUE(triedDuringTheRun);
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ..."));
    EXPECT_FALSE(window->windowTitle().contains(QLatin1Char('%')));
    window->selectTab(ui::frmMain::SingleUrl);
    EXPECT_EQ(frameInFront(), ui::frmMain::SingleUrl - 1);
}

TEST_F(TabsAndKeysTest, HelpTabOpensTheHelpFileAndGoesBack) {
    window->selectTab(ui::frmMain::About);
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->selectTab(ui::frmMain::HelpFile);
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
                  sandbox.program() +
                      QStringLiteral("/help/index.html was not found in your install directory."));
    }
    // The strip shows the tab the user came from, with its frame in front.
    EXPECT_EQ(tabs()->currentIndex(), ui::frmMain::About - 1);
    EXPECT_EQ(frameInFront(), ui::frmMain::About - 1);
    EXPECT_TRUE(launcher.launches.isEmpty());

    QDir().mkpath(sandbox.program() + QStringLiteral("/help"));
    SandboxRoot::write(sandbox.program() + QStringLiteral("/help/index.html"), "<html>");
    window->selectTab(ui::frmMain::HelpFile);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0][1], sandbox.program() + QStringLiteral("/help/index.html"));
    EXPECT_EQ(tabs()->currentIndex(), ui::frmMain::About - 1);
    EXPECT_EQ(frameInFront(), ui::frmMain::About - 1);
}

// With no program to open it (xdg-open's "no method available"), every launch says what it
// was to open, so that the user can open it by hand.
TEST_F(TabsAndKeysTest, AFailedLaunchNamesWhatItWasToOpen) {
    QDir().mkpath(sandbox.program() + QStringLiteral("/help"));
    const QString help = sandbox.program() + QStringLiteral("/help/index.html");
    SandboxRoot::write(help, "<html>");
    launcher.result = platform::ILauncher::NoAssociation;
    window->selectTab(ui::frmMain::About);
    const struct {
        const char* what;
        std::function<void()> launch;
        QString problem;
        QString target;
    } cases[] = {
        {"the Help File tab", [&] { window->selectTab(ui::frmMain::HelpFile); },
         QStringLiteral("There was a problem launching the help file."), help},
        {"F1", [&] { press(Qt::Key_F1); },
         QStringLiteral("There was a problem launching the help file."), help},
        {"the tell-a-friend picture",
         [&] { QTest::mouseClick(child<QWidget>("imgTell"), Qt::LeftButton, {}, QPoint(5, 5)); },
         QStringLiteral("There was a problem launching the URL."), ui::frmMain::tellAFriendUrl()},
        {"the web link",
         [&] { QTest::mouseClick(child<QWidget>("lblWeb"), Qt::LeftButton, {}, QPoint(5, 5)); },
         QStringLiteral("There was a problem launching the URL."),
         child<controls::XLinkLabel>("lblWeb")->url()},
        {"the mail link",
         [&] {
             child<QWidget>("lblEmail")->setFocus();
             press(Qt::Key_Space);
         },
         QStringLiteral("There was a problem launching the URL."),
         child<controls::XLinkLabel>("lblEmail")->url()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is active again once the last message has closed.
        window->activateWindow();
        QCoreApplication::processEvents();
        window->selectTab(ui::frmMain::About);
        launcher.launches.clear();
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        c.launch();
        ASSERT_TRUE(answers.finished());
        const QString told = answers.seen().at(0).text(QStringLiteral("lblDone"));
        EXPECT_TRUE(told.startsWith(c.problem)) << told.toStdString();
        EXPECT_TRUE(told.endsWith(c.target)) << told.toStdString();
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches[0][1], c.target);
    }
}

// An opener that gives up after its launch was taken for a success is told later, from the
// thread that collects it: the message comes in the window's turn and names the target.
TEST_F(TabsAndKeysTest, AnOpenerThatGivesUpLateIsToldToo) {
    QDir().mkpath(sandbox.program() + QStringLiteral("/help"));
    const QString help = sandbox.program() + QStringLiteral("/help/index.html");
    SandboxRoot::write(help, "<html>");
    for (const auto& [target, problem] :
         {std::pair{help, QStringLiteral("There was a problem launching the help file.")},
          std::pair{ui::frmMain::tellAFriendUrl(),
                    QStringLiteral("There was a problem launching the URL.")}}) {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        std::thread([target = target] { platform::tellLateLaunchFailure(target); }).join();
        // The message waits for the window's event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.finished(); }, 5000));
        const QString told = answers.seen().at(0).text(QStringLiteral("lblDone"));
        EXPECT_TRUE(told.startsWith(problem)) << told.toStdString();
        EXPECT_TRUE(told.endsWith(target)) << told.toStdString();
    }
    // A window that has closed tells nothing.
    window.reset();
    std::thread([] {
        platform::tellLateLaunchFailure(QStringLiteral("https://x.example/"));
    }).join();
    QCoreApplication::processEvents();
}

// Ctrl+Tab and Ctrl+PgDn choose the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before,
// round the strip and past "Help File", from whichever control has the keyboard.
TEST_F(TabsAndKeysTest, ControlTabAndPageKeysGoRoundThePages) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, ui::frmMain::Bookmarks},
        {Qt::Key_PageDown, Qt::ControlModifier, ui::frmMain::EditUrls},
        {Qt::Key_Tab, Qt::ControlModifier, ui::frmMain::About},
        {Qt::Key_Tab, Qt::ControlModifier, ui::frmMain::Update},
        {Qt::Key_PageDown, Qt::ControlModifier, ui::frmMain::SingleUrl},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, ui::frmMain::Update},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, ui::frmMain::About},
        {Qt::Key_PageUp, Qt::ControlModifier, ui::frmMain::EditUrls},
    };
    txtURL()->setFocus();
    for (const auto& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), step.key, step.modifiers);
        EXPECT_EQ(window->selectedTab(), step.tab) << step.key;
        EXPECT_EQ(frameInFront(), step.tab - 1) << step.key;
    }
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(TabsAndKeysTest, TabKeysAreRefusedLikeClicksWhileAnImportRuns) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_PageUp, Qt::ControlModifier}};
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"))
        .then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    const bool triedDuringTheRun = importTwoFavorites([&] {
        for (const auto& [key, modifiers] : keys) {
            window->activateWindow();
            QCoreApplication::processEvents();
            QTest::keyClick(window.get(), key, modifiers);
            EXPECT_EQ(frameInFront(), ui::frmMain::Bookmarks - 1) << key;
        }
    });
    EXPECT_TRUE(triedDuringTheRun);
    ASSERT_TRUE(answers.finished());
    for (int refusal = 0; refusal < 2; ++refusal)
        EXPECT_EQ(answers.seen().at(refusal).text(QStringLiteral("lblDone")),
                  QStringLiteral("Cannot Switch Tabs While Processing, Please Wait ..."));
}

TEST_F(TabsAndKeysTest, ListedSitesReplaceTheTotalOnTheCountingTabs) {
    window->selectTab(ui::frmMain::EditUrls);
    window->store().setTotalSites(9);
    window->selectTab(ui::frmMain::Bookmarks);
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("1 Total Sites"));
    EXPECT_EQ(window->store().TotalSites(), 1);
}

TEST_F(TabsAndKeysTest, EscapeReturnsToTheFirstTabWithTheAddressSelected) {
    txtURL()->setText(QStringLiteral("typed.example"));
    window->selectTab(ui::frmMain::Update);
    press(Qt::Key_Escape);
    EXPECT_EQ(window->selectedTab(), ui::frmMain::SingleUrl);
    EXPECT_EQ(frameInFront(), 0);
    EXPECT_EQ(txtURL()->selectedText(), QStringLiteral("typed.example"));
}

TEST_F(TabsAndKeysTest, DeleteKeysAskOnlyOnTheEditTab) {
    window->selectTab(ui::frmMain::EditUrls);
    selectRow(0);
    listView()->setFocus();
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return}) {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        press(key);
        EXPECT_TRUE(answers.finished()) << key;
    }
    window->selectTab(ui::frmMain::About);
    press(Qt::Key_Delete); // nothing is asked
    press(Qt::Key_Return);
    EXPECT_EQ(hosts(), "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n");
}

// Each press is seen once, also when a test sends the same event object again.
TEST_F(TabsAndKeysTest, EveryPressOfARepeatedKeyIsPreviewedOnce) {
    window->selectTab(ui::frmMain::EditUrls);
    selectRow(0);
    listView()->setFocus();
    {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        answers.then(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        press(Qt::Key_Delete);
        press(Qt::Key_Delete);
        EXPECT_TRUE(answers.finished());
    }
    {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        answers.then(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(listView(), &repeated);
        QApplication::sendEvent(listView(), &repeated);
        EXPECT_TRUE(answers.finished());
    }
}

TEST_F(TabsAndKeysTest, EnterOnTheFirstTabAddsTheTypedSite) {
    window->selectTab(ui::frmMain::SingleUrl);
    txtURL()->setFocus();
    txtURL()->setText(sites::urlPrompt());
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    press(Qt::Key_Return);
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("You must Enter An URL First."));
}

TEST_F(TabsAndKeysTest, ControlsAreNamedForAssistiveTechnology) {
    struct Case {
        const char* name;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {"txtURL", QAccessible::EditableText}, {"txtComment", QAccessible::EditableText},
        {"cmdSingleOK", QAccessible::Button},  {"cmdSE", QAccessible::Button},
        {"ListView1", QAccessible::Table},     {"TabStrip1", QAccessible::PageTabList}};
    for (const Case& c : cases) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(child<QWidget>(c.name));
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), c.role) << c.name;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << c.name;
    }
}

// The clickable controls of the "About" tab: the picture and the two links.
const char* const kClickable[] = {"imgTell", "lblWeb", "lblEmail"};

TEST_F(TabsAndKeysTest, OnePressLaunchesOnce) {
    window->selectTab(ui::frmMain::About);
    for (const char* name : kClickable) {
        SCOPED_TRACE(name);
        launcher.launches.clear();
        QWidget* control = child<QWidget>(name);
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(launcher.launches.size(), 1);
    }
}

TEST_F(TabsAndKeysTest, ClickableControlsAreReachedWithTabAndPressedWithEnterOrSpace) {
    window->selectTab(ui::frmMain::About);
    QSet<QString> reached;
    tabs()->setFocus();
    for (int i = 0; i < 40; ++i) {
        press(Qt::Key_Tab);
        if (QApplication::focusWidget())
            reached.insert(QApplication::focusWidget()->objectName());
    }
    for (const char* name : kClickable) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reached.contains(QLatin1String(name)));
        QWidget* control = child<QWidget>(name);
        ASSERT_NE(control, nullptr);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            launcher.launches.clear();
            control->setFocus();
            press(key);
            EXPECT_EQ(launcher.launches.size(), 1) << key;
        }
    }
}

TEST_F(TabsAndKeysTest, ClickableControlsAreButtonsOrLinksForAScreenReader) {
    window->selectTab(ui::frmMain::About);
    for (const char* name : kClickable) {
        SCOPED_TRACE(name);
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(child<QWidget>(name));
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->role() == QAccessible::Button ||
                    accessible->role() == QAccessible::Link)
            << accessible->role();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(accessible->state().focusable);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        launcher.launches.clear();
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        EXPECT_EQ(launcher.launches.size(), 1);
    }
}

} // namespace
} // namespace fp::test
