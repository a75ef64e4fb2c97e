#include "MainWindowFixture.h"

#include "support/TestFiles.h"
#include "ui/QuestionAnswer.h"


namespace fp::test {
namespace {

const QByteArray kThreeSites("127.0.0.1 localhost\r\n"
                             "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n"
                             "192.0.2.11\tb.example\t#B - Ombrel Fleetpath\r\n");

class EditingTest : public MainWindowFixture {
protected:
    void SetUp() override {
        writeHosts(kThreeSites);
        show();
        window->selectTab(ui::frmMain::EditUrls);
    }
    bool readOnly() const { return test::isReadOnly(hostsPath()); }
    QWidget* cmdSave() const { return child<QWidget>("cmdSave"); }
};

TEST_F(EditingTest, ChoosingTheTabFillsTheListFromTheFile) {
    EXPECT_EQ(window->siteList().count(), 3);
    EXPECT_EQ(window->store().ListedSites(), 3);
    writeHosts(kThreeSites + "192.0.2.12\tc.example\t# - Ombrel Fleetpath\r\n");
    window->selectTab(ui::frmMain::EditUrls);
    EXPECT_EQ(window->siteList().count(), 4);
    EXPECT_FALSE(cmdSave()->isEnabled());
}

TEST_F(EditingTest, DeleteAsksByAddressAndRewritesTheFile) {
    selectRow(1);
    {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        window->cmdDelete_Click();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral("You sure you want to delete \"192.0.2.10?\""));
    }
    EXPECT_EQ(hosts(), kThreeSites);
    EXPECT_FALSE(cmdSave()->isEnabled());

    selectRow(1);
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        window->cmdDelete_Click();
        ASSERT_TRUE(answers.finished());
    }
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n192.0.2.11\tb.example\t#B - Ombrel Fleetpath\r\n");
    EXPECT_TRUE(readOnly());
    EXPECT_TRUE(cmdSave()->isEnabled());
    EXPECT_EQ(window->siteList().count(), 2);
    EXPECT_EQ(window->store().ListedSites(), 2);
}

TEST_F(EditingTest, DeleteWithoutASelectionAsksNothing) {
    listView()->selectionModel()->clear();
    window->cmdDelete_Click(); // a question here would block the test
    EXPECT_EQ(hosts(), kThreeSites);
}

TEST_F(EditingTest, DeletingTheLastRowKeepsTheTotalUntilTheNextTab) {
    writeHosts("192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n");
    window->selectTab(ui::frmMain::EditUrls);
    window->store().setTotalSites(7);
    selectRow(0);
    ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
    window->cmdDelete_Click();
    EXPECT_EQ(hosts(), "");
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(window->store().ListedSites(), 0);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("7 Total Sites"));
}

TEST_F(EditingTest, ClearKeepsOnlyTheMachinesOwnNameLines) {
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        window->cmdClear_Click();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral("Are you sure you want to clear the entire list?"));
    }
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n");
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(window->siteList().count(), 1);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("1 Total Sites"));
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("1 Total Sites"));
    EXPECT_EQ(ui::QuestionAnswer(), QString());
}

TEST_F(EditingTest, ClearAnsweredNoKeepsEverything) {
    ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
    window->cmdClear_Click();
    EXPECT_EQ(hosts(), kThreeSites);
    EXPECT_EQ(ui::QuestionAnswer(), QString());
}

TEST_F(EditingTest, SaveWritesTheRowsAsShown) {
    listView()->model()->setData(listView()->model()->index(2, 2), QStringLiteral("edited"));
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    window->cmdSave_Click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Changes have been saved."));
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n"
                       "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n"
                       "192.0.2.11\tb.example\t#edited - Ombrel Fleetpath\r\n");
}

TEST_F(EditingTest, SaveThatFailsIsNotAnnouncedAsSaved) {
    QFile::remove(hostsPath());
    QDir(sandbox.windows()).mkdir(QStringLiteral("Hosts"));
    window->cmdSave_Click(); // a "Changes have been saved." box would block here
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Save_Urls")));
}

TEST_F(EditingTest, ListOfAHundredAndFiftyThousandSitesFillsTheView) {
    writeHosts(test::largeHostsFile(150000, test::LargeHosts::Mixed));
    window->selectTab(ui::frmMain::EditUrls);
    EXPECT_EQ(listView()->model()->rowCount(), 150000);
    EXPECT_EQ(window->store().ListedSites(), 150000);
    window->selectTab(ui::frmMain::SingleUrl);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("150000 Total Sites"));
}

} // namespace
} // namespace fp::test
