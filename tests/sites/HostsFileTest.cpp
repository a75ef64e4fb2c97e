#include "sites/HostsFile.h"
#include "platform/RuntimeError.h"
#include "sites/HostsStore.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFileInfo>

#include <QSignalSpy>

#include <sys/stat.h>

namespace fp::sites {
namespace {

class HostsFileTest : public test::ProgramFixture {
protected:
    HostsStore store;
    SiteListModel list;

    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    void writeHosts(const QByteArray& content) const { test::SandboxRoot::write(hosts(), content); }
    QByteArray hostsContent() const { return test::SandboxRoot::read(hosts()); }
    bool readOnly() const { return test::isReadOnly(hosts()); }
    // One fill of the list from the file and one save back.
    void fillAndSave() {
        list.clear();
        ASSERT_TRUE(store.Fill_List(list));
        ASSERT_TRUE(store.Save_Urls(list));
    }
};

TEST_F(HostsFileTest, AddingAppendsOneEntryCountsItAndWaitsOneSecond) {
    writeHosts("127.0.0.1 localhost\r\n");
    QSignalSpy counted(&store, &HostsStore::totalSitesChanged);
    QString host = QStringLiteral("www.example.com");
    ASSERT_TRUE(store.Add_To_List(QStringLiteral("192.0.2.10"), host, QStringLiteral("Home")));
    EXPECT_EQ(host, QStringLiteral("example.com"));
    EXPECT_EQ(hostsContent(),
              "127.0.0.1 localhost\r\n192.0.2.10\texample.com\t#Home - Ombrel Fleetpath\r\n");
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(store.TotalSites(), 1);
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted.first().first().toInt(), 1);
    EXPECT_GE(clock.waitedMilliseconds(), 1001);
    EXPECT_EQ(HostsStore::totalSitesCaption(3), QStringLiteral("3 Total Sites"));
}

TEST_F(HostsFileTest, OnlyALowerCaseWwwIsDropped) {
    writeHosts("");
    const std::pair<const char*, const char*> cases[] = {
        {"WWW.Example.com", "WWW.Example.com"}, {"www.", ""}, {"wwwexample.com", "wwwexample.com"}};
    QByteArray expected;
    for (const auto& [given, written] : cases) {
        QString host = QString::fromLatin1(given);
        store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString());
        EXPECT_EQ(host, QString::fromLatin1(written));
        expected += "1.1.1.1\t" + QByteArray(written) + "\t# - Ombrel Fleetpath\n";
    }
    EXPECT_EQ(hostsContent(), expected);
}

TEST_F(HostsFileTest, AddingToAFileWithoutAFinalLineEndStartsANewLine) {
    writeHosts("127.0.0.1 localhost");
    QString host = QStringLiteral("a.example");
    store.Add_To_List(QStringLiteral("1.1.1.1"), host, QStringLiteral("multi\r\nline"));
    EXPECT_EQ(hostsContent(),
              "127.0.0.1 localhost\n1.1.1.1\ta.example\t#multi  line - Ombrel Fleetpath\n");
}

TEST_F(HostsFileTest, AddingWithoutAHostsFileReportsAndChangesNothing) {
    QString host = QStringLiteral("example.com");
    store.setTotalSites(4);
    EXPECT_FALSE(store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString()));
    EXPECT_FALSE(QFile::exists(hosts()));
    EXPECT_EQ(store.TotalSites(), 4);
    EXPECT_EQ(clock.waits(), 0);
    EXPECT_TRUE(lastErrorText().startsWith(
        QStringLiteral("The following error has occurred in procedure: \r\n"
                       "frmMain Add_To_List on line 120\r\nError (53) ")));
}

TEST_F(HostsFileTest, FillingCreatesAMissingFileEmptyAndReadOnly) {
    ASSERT_TRUE(store.Fill_List(list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(QFile::exists(hosts()));
    EXPECT_EQ(hostsContent(), "");
    EXPECT_TRUE(readOnly());
}

TEST_F(HostsFileTest, FillingAddsOneRowPerLineAfterTheRowsAlreadyThere) {
    writeHosts("# comment\r\n\r\n1.2.3.4\tsite\t#Mine - Ombrel Fleetpath\r\n");
    list.appendRow({QStringLiteral("9.9.9.9"), QStringLiteral("earlier"), QString()});
    ASSERT_TRUE(store.Fill_List(list));
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.data(list.index(3, SiteListModel::Url)).toString(), QStringLiteral("site"));
    EXPECT_EQ(list.data(list.index(3, SiteListModel::Desc)).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(list.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Desc."));
}

// Lines of every kind come back byte for byte, however often the list is filled and saved.
TEST_F(HostsFileTest, EveryLineSurvivesFillAndSaveCycles) {
    QByteArray content("# Copyright (c) hosts file\r\n"
                       "\r\n"
                       "127.0.0.1 localhost\r\n"
                       "::1\tlocalhost\tip6-localhost\n"
                       "192.0.2.1\tmine.example\t#tab\tinside - Ombrel Fleetpath\r\n"
                       "192.0.2.2\tmarked.example\t#a - Ombrel Fleetpath b - Ombrel Fleetpath\r\n"
                       "old mac line\rnext\r"
                       "latin1 caf\xe9\r\n"
                       "binary \x01\x00\x7f\xff bytes\r\n");
    content += QByteArray(200000, 'L') + "\r\n";
    content += "no final line end";
    writeHosts(content);
    for (int cycle = 0; cycle < 3; ++cycle)
        fillAndSave();
    EXPECT_EQ(hostsContent(), content);
    EXPECT_TRUE(readOnly());
}

TEST_F(HostsFileTest, FilesOfEmptyLinesAndLoneCrsSurviveASaveByteForByte) {
    for (const QByteArray& content : {QByteArray("\n"), QByteArray("\n\r\n"), QByteArray("\r\n\n"),
                                      QByteArray("\r\r\n\n"), QByteArray("\na\r")}) {
        writeHosts(content);
        fillAndSave();
        EXPECT_EQ(hostsContent(), content) << content.toHex().toStdString();
    }
}

TEST_F(HostsFileTest, SavedListReplacesTheFileRowByRow) {
    writeHosts("127.0.0.1 localhost\r\n1.1.1.1\ta\t# - Ombrel Fleetpath\r\n2.2.2.2\tb\t#B - Ombrel "
               "Fleetpath\r\n");
    ASSERT_TRUE(store.Fill_List(list));
    list.removeSite(1);
    list.setData(list.index(1, SiteListModel::Desc), QStringLiteral("changed"));
    list.appendRow({QStringLiteral("3.3.3.3"), QStringLiteral("www.c"), QString()});
    ASSERT_TRUE(store.Save_Urls(list));
    EXPECT_EQ(hostsContent(), "127.0.0.1 localhost\r\n2.2.2.2\tb\t#changed - Ombrel Fleetpath\r\n"
                              "3.3.3.3\twww.c\t# - Ombrel Fleetpath\r\n");
}

TEST_F(HostsFileTest, SaveThatFailsKeepsTheOldFileAndTheList) {
    const QByteArray old("127.0.0.1 localhost\r\n");
    writeHosts(old);
    ::chmod(hosts().toUtf8().constData(), 0444);
    ASSERT_TRUE(store.Fill_List(list));
    for (int i = 0; i < 5000; ++i)
        list.appendRow(
            {QStringLiteral("1.1.1.1"), QStringLiteral("host%1.example").arg(i), QString()});
    bool saved = true;
    {
        test::FileSizeLimit limit(4096);
        saved = store.Save_Urls(list);
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(hostsContent(), old);
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(list.count(), 5001);
    EXPECT_TRUE(lastErrorText().contains(
        QStringLiteral("frmMain Save_Urls on line 110\r\nError (61) Disk full")));
}

// The owner of a read-only hosts file, an ordinary user, can add and save: the read-only
// attribute is lifted for an addition only, and a saved file is read-only from the start.
TEST_F(HostsFileTest, AReadOnlyHostsFileTakesAdditionsAndSavesFromItsOwner) {
    writeHosts("127.0.0.1 localhost\r\n");
    ::chmod(hosts().toUtf8().constData(), 0444);
    test::runAsOrdinaryUser(sandbox.path(), [&] {
        QString host = QStringLiteral("a.example");
        EXPECT_TRUE(store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString()))
            << lastErrorText().toStdString();
        EXPECT_TRUE(readOnly());
        ASSERT_TRUE(store.Fill_List(list));
        list.removeSite(0);
        EXPECT_TRUE(store.Save_Urls(list)) << lastErrorText().toStdString();
        EXPECT_TRUE(readOnly());
    });
    EXPECT_EQ(hostsContent(), "1.1.1.1\ta.example\t# - Ombrel Fleetpath\r\n");
}

// A hosts file that is a link to a file elsewhere stays a link: additions and saves both go
// to the file it points to.
TEST_F(HostsFileTest, ALinkedHostsFileStaysALinkForAdditionsAndSaves) {
    const QString real = sandbox.path() + QStringLiteral("/etc");
    QDir().mkpath(real);
    test::SandboxRoot::write(real + QStringLiteral("/hosts"), "127.0.0.1 localhost\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("../etc/hosts"), hosts()));
    QString host = QStringLiteral("a.example");
    ASSERT_TRUE(store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString()));
    ASSERT_TRUE(store.Fill_List(list));
    list.removeSite(0);
    ASSERT_TRUE(store.Save_Urls(list));
    EXPECT_TRUE(QFileInfo(hosts()).isSymLink());
    EXPECT_EQ(test::SandboxRoot::read(real + QStringLiteral("/hosts")),
              "1.1.1.1\ta.example\t# - Ombrel Fleetpath\n");
    EXPECT_TRUE(readOnly());
}

// What a save cut short in the middle of a write in place left is put right before the list
// is filled from the file, so the torn content never reaches the list or the next save.
TEST_F(HostsFileTest, ATornFileLeftByAnInterruptedSaveIsRestoredBeforeItIsRead) {
    const QByteArray old("127.0.0.1 localhost\r\n1.1.1.1\tkept\t# - Ombrel Fleetpath\r\n");
    writeHosts("127.0.0.1 localhost\r\n2.2.2.2\tcu");
    test::SandboxRoot::write(hosts() + QStringLiteral(".fleetpath-backup"), old);
    ASSERT_TRUE(store.Fill_List(list));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.data(list.index(1, SiteListModel::Url)).toString(), QStringLiteral("kept"));
    EXPECT_EQ(hostsContent(), old);
    EXPECT_FALSE(QFile::exists(hosts() + QStringLiteral(".fleetpath-backup")));
}

TEST_F(HostsFileTest, StartUpCountSkipsEmptyAndCommentLines) {
    struct Case {
        QByteArray content;
        int sites;
    };
    const Case cases[] = {
        {"", 0},
        {"# only a comment\r\n\r\n", 0},
        {"127.0.0.1 localhost\r\n# x\r\n1.1.1.1\ta\t# - Ombrel Fleetpath\r\n", 2},
        {"   \r\n  # indented comment\r\n", 2},
        {"a\nb\rc\r\nd", 4},
        {"\r\n\r\n\n\r", 0},
    };
    for (const Case& c : cases) {
        writeHosts(c.content);
        store.countSitesAtStartUp();
        EXPECT_EQ(store.TotalSites(), c.sites) << c.content.toStdString();
    }
}

TEST_F(HostsFileTest, LargeFilesCountFillAndSaveBeyondSixteenBits) {
    const QByteArray content = test::largeHostsFile(150000, test::LargeHosts::Entries);
    writeHosts(content);
    store.countSitesAtStartUp();
    EXPECT_EQ(store.TotalSites(), 150000);
    ASSERT_TRUE(store.Fill_List(list));
    EXPECT_EQ(list.count(), 150000);
    EXPECT_EQ(list.data(list.index(149999, SiteListModel::Url)).toString(),
              QStringLiteral("site149999.example.com"));
    QString host = QStringLiteral("one.more");
    ASSERT_TRUE(store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString()));
    EXPECT_EQ(store.TotalSites(), 150001);
    ASSERT_TRUE(store.Save_Urls(list));
    EXPECT_EQ(hostsContent(), content);
}

TEST_F(HostsFileTest, HostsPathThatIsAFolderIsReportedNotFatal) {
    QDir(sandbox.windows()).mkdir(QStringLiteral("Hosts"));
    EXPECT_FALSE(store.Fill_List(list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Fill_List")));
    EXPECT_THROW(store.countSitesAtStartUp(), RuntimeError);
}

TEST_F(HostsFileTest, HostsFileIsFoundWithoutRegardToCase) {
    test::SandboxRoot::write(sandbox.windows() + QStringLiteral("/hosts"), "127.0.0.1 localhost\n");
    store.createHostsFileIfMissing();
    EXPECT_FALSE(QFile::exists(hosts()));
    store.countSitesAtStartUp();
    EXPECT_EQ(store.TotalSites(), 1);
}

} // namespace
} // namespace fp::sites
