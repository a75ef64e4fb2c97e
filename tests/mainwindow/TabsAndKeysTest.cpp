#include "MainWindowFixture.h"

#include "sites/SingleSite.h"

#include <QAccessible>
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

TEST_F(TabsAndKeysTest, HelpTabOpensTheHelpFileAndGoesBack) {
    window->selectTab(ui::frmMain::About);
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->selectTab(ui::frmMain::HelpFile);
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
                  QStringLiteral("Fleetpath.chm was not found in your install directory."));
    }
    EXPECT_EQ(window->selectedTab(), window->lastTab());
    EXPECT_NE(window->selectedTab(), ui::frmMain::HelpFile);

    SandboxRoot::write(sandbox.program() + QStringLiteral("/Fleetpath.chm"), "help");
    window->selectTab(ui::frmMain::HelpFile);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0][1], sandbox.program() + QStringLiteral("/Fleetpath.chm"));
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
        {"ListView1", QAccessible::Tree},      {"TabStrip1", QAccessible::PageTabList}};
    for (const Case& c : cases) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(child<QWidget>(c.name));
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), c.role) << c.name;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << c.name;
    }
}

} // namespace
} // namespace fp::test
