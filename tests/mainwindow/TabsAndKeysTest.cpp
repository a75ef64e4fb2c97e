#include "MainWindowFixture.h"

#include <QDir>

#include "sites/SingleSite.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QSet>
#include <QStackedWidget>
#include <QTest>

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
    EXPECT_EQ(window->siteList().count(), 0);
}

// The caption is derived from the window's one busy state: a run's progress in it keeps the
// tabs, and the standard caption comes back when the run ends.
TEST_F(TabsAndKeysTest, CaptionFollowsTheBusyState) {
    window->selectTab(ui::frmMain::Bookmarks);
    {
        const sites::BusyState::Hold run(window->busy());
        ASSERT_TRUE(run.entered());
        window->busy().setProgressCaption(
            QStringLiteral("Ombrel Fleetpath XP v3.0.0 - Processing IE URLS:  [33.33% ] Done."));
        EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('%')));
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        tabs()->setCurrentIndex(ui::frmMain::SingleUrl - 1);
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(frameInFront(), ui::frmMain::Bookmarks - 1);
    }
    EXPECT_EQ(window->windowTitle(), ui::frmMain::standardCaption());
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
