#include "MainWindowFixture.h"

#include "preset/SearchEngines.h"
#include "ui/frmSEDone.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace fp::test {
namespace {

class PresetTest : public MainWindowFixture {
protected:
    void SetUp() override {
        writeHosts("");
        show();
    }
    void TearDown() override {
        if (ui::frmSEDone::isLoaded())
            delete &ui::frmSEDone::Load();
    }
    // The result labels that the dialog shows.
    QStringList shownLabels() const {
        QStringList shown;
        QWidget* done = &ui::frmSEDone::Load();
        for (const preset::PresetEngine& engine : preset::presetEngines())
            if (QWidget* label = done->findChild<QWidget*>(engine.resultLabel);
                label && label->isVisibleTo(done))
                shown.append(engine.resultLabel);
        return shown;
    }
    void resolveAll() {
        for (const preset::PresetRow& row : preset::presetRows())
            network.addresses.insert(row.pingHost, {198, 51, 100, 1});
    }
};

TEST_F(PresetTest, EveryResolvingHostIsWrittenAndItsEngineListed) {
    resolveAll();
    window->cmdSE_Click();
    const QByteArray written = hosts();
    // The file was empty: its lines end in LF.
    EXPECT_EQ(written.count("\n"), 26);
    EXPECT_TRUE(written.contains(
        "198.51.100.1\taltavista.com\t#Altavista - Added By Ombrel Fleetpath XP - Ombrel "
        "Fleetpath\n"));
    EXPECT_EQ(window->store().TotalSites(), 26);
    EXPECT_EQ(shownLabels().size(), 20);
    EXPECT_TRUE(ui::frmSEDone::Load().isVisible());
    EXPECT_TRUE(child<QWidget>("cmdSE")->isEnabled());
    EXPECT_TRUE(child<QWidget>("lblExample")->isVisible());
    EXPECT_EQ(child<QLabel>("lblSE")->text(), QString());
}

TEST_F(PresetTest, WithoutNetworkNothingIsWrittenAndTheDialogShowsTheHeadingAlone) {
    window->cmdSE_Click();
    EXPECT_EQ(hosts(), "");
    EXPECT_EQ(window->store().TotalSites(), 0);
    EXPECT_TRUE(shownLabels().isEmpty());
    EXPECT_EQ(network.lookups.size(), 26);
}

TEST_F(PresetTest, TwoRowEnginesAreListedByTheirLastRow) {
    network.addresses.insert(QStringLiteral("search.metacrawler.com"),
                             {198, 51, 100, 2}); // first row only
    network.addresses.insert(QStringLiteral("www.excite.com"),
                             {198, 51, 100, 3});                     // second row only
    network.echoResult = {false, platform::EchoResult::TimedOut, 0}; // silence changes nothing
    window->cmdSE_Click();
    EXPECT_EQ(
        hosts(),
        "198.51.100.2\tsearch.metacrawler.com\t#Metacrawler - Added By Ombrel Fleetpath XP - "
        "Ombrel "
        "Fleetpath\n198.51.100.3\texcite.com\t#Excite - Added By Ombrel Fleetpath XP - Ombrel "
        "Fleetpath\n");
    EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("lblExcite")});
}

TEST_F(PresetTest, SecondRunReusesTheOpenDialogAndAppendsAgain) {
    network.addresses.insert(QStringLiteral("www.google.com"), {198, 51, 100, 4});
    window->cmdSE_Click();
    network.addresses.clear();
    network.addresses.insert(QStringLiteral("www.snap.com"), {198, 51, 100, 5});
    window->cmdSE_Click();
    EXPECT_EQ(shownLabels(), (QStringList{QStringLiteral("lblGoog"), QStringLiteral("lblSnap")}));
    network.addresses.insert(QStringLiteral("www.snap.com"), {198, 51, 100, 5});
    window->cmdSE_Click();
    EXPECT_EQ(hosts().count("snap.com"), 2);
}

// The result dialog of the first run is still open when a second run starts; the user closes
// it while the run waits. The run goes on and shows its engines in a fresh dialog at the end.
TEST_F(PresetTest, ResultDialogClosedDuringASecondRunComesBackWithThatRun) {
    network.addresses.insert(QStringLiteral("www.google.com"), {198, 51, 100, 4});
    window->cmdSE_Click();
    const QPointer<ui::frmSEDone> first(&ui::frmSEDone::Load());
    ASSERT_TRUE(first->isVisible());
    network.addresses.insert(QStringLiteral("www.snap.com"), {198, 51, 100, 5});
    for (const Qt::Key closing : {Qt::Key_unknown, Qt::Key_Return}) {
        SCOPED_TRACE(closing == Qt::Key_unknown ? "Close" : "Enter");
        // Once the run has taken the dialog over (the buttons are disabled), the next wait is
        // Google's one second after its entry: that is when the user closes the dialog.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (child<QWidget>("cmdSE")->isEnabled() || !ui::frmSEDone::isLoaded())
                return;
            user.stop();
            QWidget* open = &ui::frmSEDone::Load();
            if (closing == Qt::Key_unknown)
                clickButton(open, QStringLiteral("cmdClose"));
            else
                typeKey(open, closing);
        });
        user.start(0);
        window->cmdSE_Click();
        EXPECT_FALSE(user.isActive()) << "the dialog was never closed";
        ASSERT_TRUE(ui::frmSEDone::isLoaded());
        EXPECT_TRUE(ui::frmSEDone::Load().isVisible());
        EXPECT_EQ(shownLabels(),
                  (QStringList{QStringLiteral("lblGoog"), QStringLiteral("lblSnap")}));
        EXPECT_TRUE(child<QWidget>("cmdSE")->isEnabled());
    }
    EXPECT_TRUE(first.isNull() || !first->isVisible());
}

} // namespace
} // namespace fp::test
