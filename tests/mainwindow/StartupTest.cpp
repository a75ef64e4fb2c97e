#include "MainWindowFixture.h"

#include "platform/SingleInstance.h"
#include "sites/HostsRequest.h"
#include "sites/InterruptedWriteRepair.h"
#include "support/FakeElevation.h"
#include "support/InterruptedWrite.h"
#include "ui/Startup.h"

#include <sys/stat.h>

namespace fp::test {
namespace {

class StartupTest : public MainWindowFixture {};

TEST(CommandLine, SiteIsTheLineLessItsFirstCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/R", ""},
        {"/r", "r"},
        {" /R", "/R"},
        {"/www.example.com", "www.example.com"},
        {"-example.com", "example.com"},
    };
    for (const auto& [line, url] : cases)
        EXPECT_EQ(ui::startupUrlOf(QLatin1String(line)), QLatin1String(url)) << line;
    EXPECT_EQ(
        ui::commandLineOf({QStringLiteral("fleetpath"), QStringLiteral("/a"), QStringLiteral("b")}),
        QStringLiteral("/a b"));
}

TEST(SingleInstance, ASecondInstanceIsRefusedUntilTheFirstEnds) {
    SandboxRoot sandbox;
    auto first = std::make_unique<platform::SingleInstance>();
    ASSERT_TRUE(first->acquire());
    platform::SingleInstance second;
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

TEST_F(StartupTest, LoadSetsCaptionCreatesAndCountsTheHostsFile) {
    SandboxRoot::write(sandbox.program() + QStringLiteral("/FPTUpdate.exe"), "old");
    SandboxRoot::write(sandbox.program() + QStringLiteral("/Update.exe"), "old");
    load();
    EXPECT_EQ(
        window->windowTitle(),
        QStringLiteral("Ombrel Fleetpath XP v3.0.0 - You MUST Be Connected When Adding Sites."));
    EXPECT_EQ(window->windowsDirectory(), sandbox.windows());
    EXPECT_TRUE(QFile::exists(hostsPath()));
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("0 Total Sites"));
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("0 Total Sites"));
    EXPECT_FALSE(QFile::exists(sandbox.program() + QStringLiteral("/FPTUpdate.exe")));
    EXPECT_FALSE(QFile::exists(sandbox.program() + QStringLiteral("/Update.exe")));
    EXPECT_EQ(errorReports(), 0);

    window.reset();
    writeHosts("# comment\r\n127.0.0.1 localhost\r\n1.1.1.1\ta\t# - Ombrel Fleetpath\r\n");
    load();
    EXPECT_EQ(window->store().TotalSites(), 2);
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("2 Total Sites"));
    const auto* model = listView()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DNS"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("URL"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Desc."));
}

TEST_F(StartupTest, HintIsShownOnTheFirstRunOnly) {
    ModRegistry::RegistryDeleteValue(platform::HKEY_LOCAL_MACHINE,
                                     QStringLiteral("Software\\Ombrel\\Fleetpath"),
                                     QStringLiteral("First Run"));
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmHint"));
        load();
        EXPECT_TRUE(answers.finished());
    }
    const QVariant stored = ModRegistry::RegistryGetKeyValue(
        platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Ombrel\\Fleetpath"),
        QStringLiteral("First Run"));
    EXPECT_EQ(stored.toByteArray(), QByteArray("N\0o\0", 4));
    window.reset();
    load(); // no dialog expected: an unexpected modal dialog would block here
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(StartupTest, SiteOnTheCommandLineIsAddedWhileLoading) {
    network.addresses.insert(QStringLiteral("www.example.com"), {192, 0, 2, 10});
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    load(QStringLiteral("/www.example.com"), ui::startupUrlOf(QStringLiteral("/www.example.com")));
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Website Has Been Added!"));
    EXPECT_EQ(hosts(), "192.0.2.10\texample.com\t#example.com - Ombrel Fleetpath\n");
    EXPECT_EQ(window->store().TotalSites(), 1);
}

TEST_F(StartupTest, RestoreSwitchReplacesTheHostsFileAfterYes) {
    writeHosts("1.1.1.1\tcurrent\t# - Ombrel Fleetpath\r\n");
    ::chmod(hostsPath().toUtf8().constData(), 0444);
    const QByteArray other(
        "2.2.2.2\tother\t# - Ombrel Fleetpath\r\n3.3.3.3\tthird\t# - Ombrel Fleetpath\r\n");
    SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts.lit"), other);
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        load(QStringLiteral("/R"));
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral(
                      "Are you sure you want to restore your other list? Anything in your current "
                      "list will be deleted."));
    }
    EXPECT_EQ(hosts(), other);
    EXPECT_FALSE(QFile::exists(sandbox.windows() + QStringLiteral("/Hosts.lit")));
    EXPECT_EQ(window->store().TotalSites(), 2);
}

TEST_F(StartupTest, RestoreAnsweredNoOrWithoutAnOtherListChangesNothing) {
    const QByteArray current("1.1.1.1\tcurrent\t# - Ombrel Fleetpath\r\n");
    writeHosts(current);
    load(QStringLiteral("/R")); // no Hosts.lit: no question
    EXPECT_EQ(hosts(), current);
    window.reset();

    SandboxRoot::write(sandbox.windows() + QStringLiteral("/Hosts.lit"), "other\r\n");
    {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        load(QStringLiteral(" /r "));
        EXPECT_TRUE(answers.finished());
    }
    EXPECT_EQ(hosts(), current);
    EXPECT_TRUE(QFile::exists(sandbox.windows() + QStringLiteral("/Hosts.lit")));
}

TEST_F(StartupTest, UnloadDeletesTheSponsorPage) {
    SandboxRoot::write(sandbox.program() + QStringLiteral("/Sponsor.html"), "<html/>");
    show();
    window->close();
    EXPECT_FALSE(QFile::exists(sandbox.program() + QStringLiteral("/Sponsor.html")));
}

// The system's hosts file, torn by an interrupted write that this user may not put right: the
// load asks once, before the window shows, and the helper is asked to mend it.
TEST_F(StartupTest, AnInterruptedWriteOfTheSystemFileIsOfferedForRepairWhileLoading) {
    FakeElevation elevation;
    const platform::ScopedService<platform::IElevation> installed(elevation);
    InterruptedWrite{"127.0.0.1 localhost\n", "10.0.0.9\tnew\t#\r\n", 4}.leaveAt(hostsPath());
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        load();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  sites::interruptedWriteQuestion());
    }
    EXPECT_EQ(elevation.requests,
              QList<QByteArray>{
                  sites::HostsRequest::encode({sites::HostsRequest::Operation::Repair}).join()});
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(StartupTest, MissingHostsFolderIsReportedAndTheWindowStillLoads) {
    QDir(sandbox.windows()).removeRecursively();
    load();
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Form_Load on line 160")));
    EXPECT_EQ(
        window->windowTitle(),
        QStringLiteral("Ombrel Fleetpath XP v3.0.0 - You MUST Be Connected When Adding Sites."));
}

} // namespace
} // namespace fp::test
