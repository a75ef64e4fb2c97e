#include "sites/HostsFile.h"
#include "platform/RuntimeError.h"
#include "sites/HostsLines.h"
#include "sites/HostsStore.h"
#include "sites/SystemNames.h"
#include "support/FileSizeLimit.h"
#include "support/InterruptedWrite.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFileInfo>

#include <QSignalSpy>
#include <QSysInfo>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fp::sites {
namespace {

constexpr HostsStore::SaveOutcome kSaved = HostsStore::SaveOutcome::Saved;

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
        ASSERT_EQ(store.Save_Urls(list), kSaved);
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
    ASSERT_EQ(store.Save_Urls(list), kSaved);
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
    HostsStore::SaveOutcome saved = kSaved;
    {
        test::FileSizeLimit limit(4096);
        saved = store.Save_Urls(list);
    }

    EXPECT_EQ(saved, HostsStore::SaveOutcome::Failed);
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
        EXPECT_EQ(store.Save_Urls(list), kSaved) << lastErrorText().toStdString();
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
    ASSERT_EQ(store.Save_Urls(list), kSaved);
    EXPECT_TRUE(QFileInfo(hosts()).isSymLink());
    EXPECT_EQ(test::SandboxRoot::read(real + QStringLiteral("/hosts")),
              "1.1.1.1\ta.example\t# - Ombrel Fleetpath\n");
    EXPECT_TRUE(readOnly());
}

// What a save cut short in the middle of a write in place left is put right before the list
// is filled from the file, so the torn content never reaches the list or the next save.
TEST_F(HostsFileTest, ATornFileLeftByAnInterruptedSaveIsRestoredBeforeItIsRead) {
    const QByteArray old("127.0.0.1 localhost\r\n1.1.1.1\tkept\t# - Ombrel Fleetpath\r\n");
    const test::InterruptedWrite write{old, "127.0.0.1 localhost\r\n2.2.2.2\tcut\t#\r\n", 30};
    write.leaveAt(hosts());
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
    list.clear();
    ASSERT_TRUE(store.Fill_List(list));
    list.removeSite(0);
    ASSERT_EQ(store.Save_Urls(list), kSaved);
    EXPECT_EQ(list.count(), 150000);
    EXPECT_FALSE(hostsContent().contains(content.left(content.indexOf('\n') + 1)));
}

// Rows the list did not change keep their bytes and line ends; rows the program writes end the
// way the file's lines end (its first line end), whatever that is.
TEST_F(HostsFileTest, SavedListKeepsItsLinesAndWritesEntriesInTheFilesLineEnds) {
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray saved;
    };
    const auto file = [](const char* e, const char* last) {
        return "# hosts" + QByteArray(e) + "1.1.1.1\ta\t#A - Ombrel Fleetpath" + e +
               "0.0.0.0 ads.example" + e + "2.2.2.2\tb\t#B - Ombrel Fleetpath" + last;
    };
    const auto expected = [](const char* e, const char* kept) {
        return "# hosts" + QByteArray(e) + "0.0.0.0\tads2.example\t# - Ombrel Fleetpath" + e +
               "2.2.2.2\tb\t#B - Ombrel Fleetpath" + kept + "3.3.3.3\tc\t# - Ombrel Fleetpath" + e;
    };
    const Case cases[] = {
        {"LF", file("\n", "\n"), expected("\n", "\n")},
        {"CR LF", file("\r\n", "\r\n"), expected("\r\n", "\r\n")},
        {"lone CR", file("\r", "\r"), expected("\r", "\r")},
        {"no final line end", file("\n", ""), expected("\n", "\n")},
        {"CR LF first, LF after",
         "# hosts\r\n1.1.1.1\ta\t#A - Ombrel Fleetpath\n0.0.0.0 ads.example\n"
         "2.2.2.2\tb\t#B - Ombrel Fleetpath\n",
         "# hosts\r\n0.0.0.0\tads2.example\t# - Ombrel Fleetpath\r\n"
         "2.2.2.2\tb\t#B - Ombrel Fleetpath\n3.3.3.3\tc\t# - Ombrel Fleetpath\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(c.content);
        list.clear();
        ASSERT_TRUE(store.Fill_List(list));
        ASSERT_EQ(list.count(), 4);
        list.removeSite(1);
        list.setData(list.index(1, SiteListModel::Url), QStringLiteral("ads2.example"));
        list.appendRow({QStringLiteral("3.3.3.3"), QStringLiteral("c"), QString()});
        ASSERT_EQ(store.Save_Urls(list), kSaved);
        EXPECT_EQ(hostsContent(), c.saved);
        // The list now shows the file as written, and saves it unchanged.
        EXPECT_EQ(list.data(list.index(1, SiteListModel::Desc)).toString(), QString());
        ASSERT_EQ(store.Save_Urls(list), kSaved);
        EXPECT_EQ(hostsContent(), c.saved);
    }
}

// A pinned line ends the way the file's lines end: /etc/hosts keeps its LF.
TEST_F(HostsFileTest, AddedEntriesEndTheWayTheFilesLinesEnd) {
    struct Case {
        QByteArray content;
        QByteArray after;
    };
    const QByteArray entry("1.1.1.1\ta.example\t# - Ombrel Fleetpath");
    const Case cases[] = {
        {"", entry + "\n"},
        {"127.0.0.1 localhost\n", "127.0.0.1 localhost\n" + entry + "\n"},
        {"127.0.0.1 localhost\r\n::1 localhost\n",
         "127.0.0.1 localhost\r\n::1 localhost\n" + entry + "\r\n"},
        {"# mac\r127.0.0.1 localhost\r", "# mac\r127.0.0.1 localhost\r" + entry + "\r"},
        {"127.0.0.1 localhost", "127.0.0.1 localhost\n" + entry + "\n"},
    };
    for (const Case& c : cases) {
        writeHosts(c.content);
        QString host = QStringLiteral("a.example");
        ASSERT_TRUE(store.Add_To_List(QStringLiteral("1.1.1.1"), host, QString()));
        EXPECT_EQ(hostsContent(), c.after) << c.content.toStdString();
    }
}

// The resolver reads the hosts file from the top on every look-up: in a file of more than 1,000
// lines a new entry goes after the program's last entry among the first 1,000 lines, or else
// after the leading comment, blank and loop-back lines. Everything else keeps its bytes.
TEST_F(HostsFileTest, EntriesInALargeFileGoNearTheTop) {
    const QByteArray leading("# The hosts file\n\n127.0.0.1 localhost\n::1 ip6-localhost\n");
    const auto blockList = [](int lines, const char* end = "\n") {
        QByteArray out;
        for (int i = 0; i < lines; ++i)
            out += "0.0.0.0 ads" + QByteArray::number(i) + ".example" + end;
        return out;
    };
    const auto pin = [](const char* host, const char* end = "\n") {
        return "192.0.2.1\t" + QByteArray(host) + "\t# - Ombrel Fleetpath" + end;
    };
    struct Case {
        const char* what;
        QByteArray before; // the new entry goes between these two
        QByteArray after;
    };
    const Case cases[] = {
        {"a file of 1,000 lines is appended to", leading + blockList(996), ""},
        {"first pin in a large file", leading, blockList(1000)},
        {"a later pin follows the program's last entry among the first 1,000 lines",
         leading + pin("one.example") + blockList(500) + pin("late.example"), blockList(1000)},
        {"pins after line 1,000 are passed over", leading, blockList(1200) + pin("old.example")},
        {"a line that carries the marker inside its comment is someone else's", leading,
         "192.0.2.9\tx.example\t#a - Ombrel Fleetpath b\n" + blockList(1000)},
        {"CR LF", "# hosts\r\n" + pin("one.example", "\r\n"), blockList(1000, "\r\n")},
        {"leading lines to the end", "# a\n" + QByteArray("#\n").repeated(1000) + "# last", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(c.before + c.after);
        ::chmod(hosts().toUtf8().constData(), 0444);
        QString host = QStringLiteral("new.example");
        store.setTotalSites(0);
        ASSERT_TRUE(store.Add_To_List(QStringLiteral("192.0.2.1"), host, QString()));
        const char* end = c.before.contains("\r\n") ? "\r\n" : "\n";
        const QByteArray entry = pin("new.example", end);
        const QByteArray ended = c.before.endsWith('\n') || c.before.isEmpty() ? "" : "\n";
        EXPECT_EQ(hostsContent(), c.before + ended + entry + c.after);
        EXPECT_TRUE(readOnly());
        EXPECT_EQ(store.TotalSites(), 1);
    }

    // The next pin of a file whose pins sat after line 1,000 follows the first one near the top.
    writeHosts(leading + blockList(1200) + pin("old.example"));
    for (const char* host : {"first.example", "second.example"}) {
        QString added = QString::fromLatin1(host);
        ASSERT_TRUE(store.Add_To_List(QStringLiteral("192.0.2.1"), added, QString()));
    }
    EXPECT_EQ(hostsContent(), leading + pin("first.example") + pin("second.example") +
                                  blockList(1200) + pin("old.example"));
}

// Filler lines up to `offset`, so that the next line starts there.
void fillTo(QByteArray& content, qsizetype offset) {
    while (offset - content.size() > 80)
        content += "0.0.0.0 ads" + QByteArray::number(content.size()) + ".example\n";
    const qsizetype left = offset - content.size();
    if (left > 0)
        content += (left > 1 ? "#" + QByteArray(left - 2, 'x') : QByteArray()) + '\n';
}

// The file is read in pieces (of 256 KiB); a line that runs over the end of one, a CR LF split
// between two, a lone CR at the end of one and a line longer than a piece are each seen whole,
// by a read that looks at the lines, by the plain stream of the lines that `fleetpathctl list`
// reads, and by "Clear List", which keeps a few of them.
TEST_F(HostsFileTest, EveryLineIsReadWholeWhereverThePiecesOfTheReadEnd) {
    constexpr qsizetype kPiece = 256 * 1024;
    QByteArray content;
    fillTo(content, kPiece - 20);
    content += "127.0.0.1 localhost\r\n"; // the CR ends one piece, the LF starts the next
    fillTo(content, 2 * kPiece - 20);
    content += "127.0.0.1 localhost\r127.0.0.1 localhost\r\n";
    fillTo(content, 3 * kPiece - 5);
    content += "::1 localhost\n";
    content += "#" + QByteArray(600 * 1000, 'y') + "\r\n";
    content += "127.0.1.1 localhost6";
    writeHosts(content);

    std::vector<std::pair<std::int32_t, QByteArray>> expected;
    QByteArray kept;
    std::int32_t keptLines = 0;
    forEachLine(content, [&](const LineSpan& line) {
        const QByteArrayView text = QByteArrayView(content).sliced(line.start, line.length());
        expected.emplace_back(static_cast<std::int32_t>(expected.size()), text.toByteArray());
        if (isSystemNameLine(text, QSysInfo::machineHostName())) {
            kept += QByteArrayView(content).sliced(line.start, line.fullLength());
            ++keptLines;
        }
    });
    std::vector<std::pair<std::int32_t, QByteArray>> seen;
    const FileRows rows = HostsFile::read(
        [&](std::int32_t row, QByteArrayView line) { seen.emplace_back(row, line.toByteArray()); });
    EXPECT_EQ(rows.rows.count(), static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], expected[i]) << "line " << i;
    std::vector<QByteArray> streamed;
    HostsFile::streamLines([&](QByteArrayView line) { streamed.push_back(line.toByteArray()); });
    ASSERT_EQ(streamed.size(), expected.size());
    for (size_t i = 0; i < streamed.size(); ++i)
        ASSERT_EQ(streamed[i], expected[i].second) << "line " << i;

    ASSERT_EQ(keptLines, 5);
    EXPECT_EQ(HostsFile::clear(), keptLines);
    EXPECT_EQ(hostsContent(), kept);
}

// The resident memory now and its peak since the last reset, in MB.
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0.0;
}

// What a step takes at its peak over what the process held before it, in MB.
template <class Step> double peakMegabytesOf(Step&& step) {
    // From here on VmHWM is the peak of what follows.
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    const double before = statusMegabytes("VmRSS:");
    step();
    return statusMegabytes("VmHWM:") - before;
}

// A list of empty lines takes about as much memory as the file, not twenty times as much; a
// save of it never holds the content whole, nor does an addition to a large file.
TEST_F(HostsFileTest, EmptyLinesAreFilledSavedAndAddedToInMemoryOfAtMostTheFilesSize) {
    const qsizetype bytes = 16 * 1024 * 1024;
    const double file = 16;
    writeHosts(QByteArray(bytes, '\n'));
    EXPECT_LT(peakMegabytesOf([&] { ASSERT_TRUE(store.Fill_List(list)); }), 2 * file + 8)
        << "MB over the start, for a file of 16 MB";
    EXPECT_EQ(list.count(), bytes);
    // The written lines' index (a byte a line here) beside the list's own, and no content.
    EXPECT_LT(peakMegabytesOf([&] { ASSERT_EQ(store.Save_Urls(list), kSaved); }), file + 8)
        << "MB over the filled list";
    list.clear();

    // An entry near the top: the file's first lines are read, the rest streams through.
    const QByteArray top = "127.0.0.1 localhost\n0.0.0.0 ads.example\n";
    writeHosts(top + QByteArray(bytes, '\n'));
    const QByteArray entry = "192.0.2.1\tnew.example\t# - Ombrel Fleetpath\n";
    QString host = QStringLiteral("new.example");
    const auto add = [&] {
        ASSERT_TRUE(store.Add_To_List(QStringLiteral("192.0.2.1"), host, QString()));
    };
    EXPECT_LT(peakMegabytesOf(add), 8) << "MB over the start";
    EXPECT_TRUE(hostsContent().startsWith("127.0.0.1 localhost\n" + entry + "0.0.0.0"));
    // Nor does a file of nothing but leading blank lines: the entry goes after the blank lines
    // the first MiB or so holds.
    writeHosts(QByteArray(bytes, '\n'));
    EXPECT_LT(peakMegabytesOf(add), 8) << "MB over the start";
    const QByteArray added = hostsContent();
    EXPECT_EQ(added.size(), bytes + entry.size());
    const qsizetype at = added.indexOf(entry);
    EXPECT_GT(at, 1000);
    EXPECT_LT(at, 2 * 1024 * 1024);
}

// An addition reads a bounded part of any file to decide where its entry goes: a first line
// of 32 MB, or a sparse file of 2 GB without a line end, costs a few MB and one read of the
// head. A file whose first 1,000 lines do not fit in that part takes the entry at its end.
TEST_F(HostsFileTest, AnAdditionReadsABoundedPartOfAnyFile) {
    const QByteArray entry = "192.0.2.1\tnew.example\t# - Ombrel Fleetpath\n";
    QString host = QStringLiteral("new.example");
    const auto add = [&] {
        ASSERT_TRUE(store.Add_To_List(QStringLiteral("192.0.2.1"), host, QString()))
            << lastErrorText().toStdString();
    };

    const QByteArray rest = test::largeHostsFile(1200, test::LargeHosts::Mixed);
    writeHosts(QByteArray(32 * 1024 * 1024, 'x') + '\n' + rest);
    EXPECT_LT(peakMegabytesOf(add), 16) << "MB over the start";
    EXPECT_TRUE(hostsContent().endsWith(rest + entry));

    constexpr qint64 kSparse = 2LL * 1024 * 1024 * 1024;
    writeHosts({});
    ASSERT_TRUE(QFile::resize(hosts(), kSparse));
    EXPECT_LT(peakMegabytesOf(add), 16) << "MB over the start";
    QFile file(hosts());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), kSparse + 1 + entry.size());
    ASSERT_TRUE(file.seek(kSparse));
    EXPECT_EQ(file.readAll(), "\n" + entry);
    file.close();
    QFile::remove(hosts());
}

// Rows read their lines from the file when they are shown: a file that another program
// shortens meanwhile shows empty rows, even those whose bytes are still there, and the list is
// not written over the changed file.
TEST_F(HostsFileTest, RowsOfAFileShortenedUnderfootShowNothingAndAreNotWritten) {
    const QByteArray content = test::largeHostsFile(1000, test::LargeHosts::Entries);
    writeHosts(content);
    ASSERT_TRUE(store.Fill_List(list));
    ASSERT_TRUE(QFile::resize(hosts(), 100));
    EXPECT_EQ(list.data(list.index(999, SiteListModel::Url)).toString(), QString());
    EXPECT_EQ(list.data(list.index(0, SiteListModel::Url)).toString(), QString());
    EXPECT_EQ(store.Save_Urls(list), HostsStore::SaveOutcome::FileChanged);
    EXPECT_EQ(hostsContent(), content.left(100));
}

// Another editor rewrites the file in place (as a shell's ">" does) while the list shows it:
// no row is decoded at the old offsets, and the list says once that its file changed.
TEST_F(HostsFileTest, RowsOfAFileRewrittenInPlaceAreNeverReadAtOldOffsets) {
    writeHosts("127.0.0.1 localhost\n1.1.1.1\treplaced.example\t# - Ombrel Fleetpath\n");
    ASSERT_TRUE(store.Fill_List(list));
    QSignalSpy changed(&list, &SiteListModel::sourceChangedUnderfoot);
    QFile file(hosts());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("10.9.8.7\tby.another.editor\t#written in place\n1.2.3.4\tmore\t#\n");
    file.close();

    for (int row : {1, 0})
        for (int column : {SiteListModel::Dns, SiteListModel::Url, SiteListModel::Desc})
            EXPECT_EQ(list.data(list.index(row, column)).toString(), QString()) << row;
    EXPECT_EQ(changed.count(), 0); // told once the event that asked has ended
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.Save_Urls(list), HostsStore::SaveOutcome::FileChanged);
}

TEST_F(HostsFileTest, HostsPathThatIsAFolderIsReportedNotFatal) {
    QDir(sandbox.windows()).mkdir(QStringLiteral("Hosts"));
    EXPECT_FALSE(store.Fill_List(list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Fill_List")));
    EXPECT_THROW(store.countSitesAtStartUp(), RuntimeError);
}

// A folder or a pipe at the hosts file's place is refused: nothing waits on the pipe, and
// neither gets a new mode from the read-only attribute lifted around an addition.
TEST_F(HostsFileTest, AnAdditionToWhatIsNotAFileIsRefusedAndChangesNoMode) {
    test::runInChildProcess(
        [&] {
            for (const bool pipe : {true, false}) {
                QFile::remove(hosts());
                QDir(sandbox.windows()).rmdir(QStringLiteral("Hosts"));
                const QByteArray name = hosts().toUtf8();
                ASSERT_EQ(pipe ? ::mkfifo(name.constData(), 0444) : ::mkdir(name.constData(), 0555),
                          0);
                QString host = QStringLiteral("example.com");
                EXPECT_FALSE(store.Add_To_List(QStringLiteral("192.0.2.1"), host, QString()));
                EXPECT_TRUE(lastErrorText().contains(QStringLiteral("Path/File access error")))
                    << lastErrorText().toStdString();
                struct stat info {};
                ::stat(name.constData(), &info);
                EXPECT_EQ(info.st_mode & 07777, pipe ? 0444u : 0555u);
                EXPECT_EQ(store.TotalSites(), 0);
            }
        },
        [](QString&) {
            // A call that blocks fails the test instead of hanging it.
            ::alarm(20);
            return true;
        });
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
