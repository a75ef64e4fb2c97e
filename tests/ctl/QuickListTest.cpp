// fleetpathctl's front lists an ordinary hosts file itself and hands everything else to the full
// program: both must say exactly the same, and the front must never skip what only the full
// program does (decoding, repairing an interrupted write, explaining a failure).
#include "ctl/QuickList.h"
#include "CtlRun.h"
#include "platform/PlainSystem.h"
#include "support/SandboxRoot.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fp::test {
namespace {

QByteArray entry(int i) {
    return "10.0." + QByteArray::number(i / 256 % 256) + '.' + QByteArray::number(i % 256) +
           "\tsite" + QByteArray::number(i) + ".test\t#Site " + QByteArray::number(i) +
           " - Ombrel Fleetpath\r\n";
}

// More rows than one piece of output, so that a hand-over comes after rows were written.
QByteArray manyEntries() {
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += entry(i);
    return lines;
}

// A line beyond ASCII: only the full program decodes it (here as Latin-1, the name's "é").
const QByteArray kLatin1Line = "192.0.2.5 latin\xe9.test # caf\xe9\n";

class QuickListTest : public ::testing::Test {
protected:
    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    void writeHosts(const QByteArray& content) { SandboxRoot::write(hosts(), content); }

    // The front alone in a folder of its own: whatever it hands over fails to start.
    QString loneFront() {
        const QString lone = bin.path() + QStringLiteral("/fleetpathctl");
        if (!QFile::exists(lone))
            QFile::copy(QStringLiteral(FLEETPATH_CTL), lone);
        return lone;
    }

    SandboxRoot sandbox;
    QTemporaryDir bin;
};

// Text and JSON of both programs, byte for byte, on files with every kind of line, of line
// end, and a line beyond ASCII at the start or after rows were written.
TEST_F(QuickListTest, TheFrontListsExactlyWhatTheFullProgramLists) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"only comments", "# one\n\n   \n#two"},
        {"mixed line ends",
         "127.0.0.1 localhost\r\n10.0.0.1\t a.test  b.test   # two names \r"
         "0.0.0.0 ads.example\n192.0.2.1\tsite.test\t#My site - Ombrel Fleetpath"},
        {"damaged lines",
         QByteArray("10.0.0.2\x01"
                    "ctl.test\x7f#\x02note\n192.0.2.7\tcut.test\t#Ombrel - Ombrel Fleetpat\n"
                    "192.0.2.3\tonly-one-tab - Ombrel Fleetpath\n"
                    "192.0.2.8\ttab\tin\t#x\ty - Ombrel Fleetpath\n010.0.0.1\tlead.test\t#z - "
                    "Ombrel Fleetpath\n")},
        {"a line longer than a piece", "10.0.0.3 " + QByteArray(200000, 'x') + " # long\n"},
        {"quotes and backslashes", "192.0.2.9\tq.test\t#say \"hi\"\\ - Ombrel Fleetpath\n"},
        {"beyond ASCII first", kLatin1Line + manyEntries()},
        {"beyond ASCII after many rows", manyEntries() + kLatin1Line + manyEntries()},
        {"UTF-8 after many rows",
         manyEntries() + "192.0.2.4\tsite.test\t#caf\xc3\xa9 - Ombrel Fleetpath\n" + entry(1)},
    };
    for (const auto& c : cases) {
        writeHosts(c.content);
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("list")},
              QStringList{QStringLiteral("list"), QStringLiteral("--json")}}) {
            SCOPED_TRACE(std::string(c.name) + " " + arguments.join(u' ').toStdString());
            const CtlRun quick = runCtl(QStringLiteral(FLEETPATH_CTL), arguments);
            const CtlRun full = runCtl(QStringLiteral(FLEETPATH_CTL_CORE), arguments);
            EXPECT_EQ(quick.status, 0) << quick.err.constData();
            EXPECT_EQ(full.status, 0) << full.err.constData();
            EXPECT_TRUE(quick.err.isEmpty()) << quick.err.constData();
            EXPECT_EQ(quick.out, full.out);
            if (arguments.size() == 2) {
                QJsonParseError error;
                QJsonDocument::fromJson(quick.out, &error);
                EXPECT_EQ(error.error, QJsonParseError::NoError);
            }
        }
    }
}

TEST_F(QuickListTest, AnOrdinaryFileIsListedByTheFrontAlone) {
    writeHosts("127.0.0.1 localhost\n" + entry(7));
    const CtlRun run = runCtl(loneFront(), {QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out, "127.0.0.1\tlocalhost\tother\t\n10.0.0.7\tsite7.test\tpinned\tSite 7\n");
}

// Each of these is the full program's to do; the lone front, which has none beside it, says
// it cannot start it.
TEST_F(QuickListTest, EverythingElseIsHandedToTheFullProgram) {
    const QByteArray plain = "127.0.0.1 localhost\n";
    const QString windows = sandbox.windows();
    const struct {
        const char* name;
        QStringList arguments;
        std::function<void()> prepare;
    } cases[] = {
        {"another command", {QStringLiteral("--version")}, [] {}},
        {"options after list", {QStringLiteral("list"), QStringLiteral("--json=1")}, [] {}},
        {"a line beyond ASCII", {QStringLiteral("list")}, [&] { writeHosts(kLatin1Line); }},
        {"no hosts file", {QStringLiteral("list")}, [&] { QFile::remove(hosts()); }},
        {"a journal of an interrupted write",
         {QStringLiteral("list")},
         [&] { SandboxRoot::write(windows + QStringLiteral("/Hosts.fleetpath-journal"), "x"); }},
        {"a temporary file of a save",
         {QStringLiteral("list")},
         [&] { SandboxRoot::write(windows + QStringLiteral("/.Hosts.fleetpath-1.abcdef"), ""); }},
        {"a link",
         {QStringLiteral("list")},
         [&] {
             SandboxRoot::write(windows + QStringLiteral("/real"), plain);
             QFile::remove(hosts());
             QFile::link(windows + QStringLiteral("/real"), hosts());
         }},
        {"a FIFO",
         {QStringLiteral("list")},
         [&] {
             QFile::remove(hosts());
             ASSERT_EQ(::mkfifo(QFile::encodeName(hosts()).constData(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(windows).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::NoDotAndDotDot | QDir::System))
            QFile::remove(windows + u'/' + name);
        writeHosts(plain);
        c.prepare();
        const CtlRun run = runCtl(loneFront(), c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(run.err.startsWith("fleetpathctl: cannot start ") &&
                    run.err.contains("fleetpathctl-core"))
            << run.err.constData();
    }
}

// What the front listed stays written; the rest is the full program's, which is not there.
TEST_F(QuickListTest, ALateLineBeyondAsciiHandsOnTheRestOfTheListing) {
    writeHosts(manyEntries() + kLatin1Line + entry(1));
    const CtlRun run = runCtl(loneFront(), {QStringLiteral("list")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.startsWith("10.0.0.0\tsite0.test\tpinned\tSite 0\n"));
    EXPECT_TRUE(run.out.endsWith("\tsite2999.test\tpinned\tSite 2999\n"));
    EXPECT_TRUE(run.err.startsWith("fleetpathctl: cannot start ")) << run.err.constData();
}

// Listing repairs first: the temporary file of a save that no longer runs is gone after it.
TEST_F(QuickListTest, LeftoversOfAnInterruptedSaveAreTidiedBeforeTheListing) {
    writeHosts(entry(3));
    const QString stale = sandbox.windows() + QStringLiteral("/.Hosts.fleetpath-999999999.abcdef");
    SandboxRoot::write(stale, "half a save");
    const CtlRun run = runCtl(QStringLiteral(FLEETPATH_CTL), {QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out, "10.0.0.3\tsite3.test\tpinned\tSite 3\n");
    EXPECT_FALSE(QFile::exists(stale));
}

// A value in the environment that the front did not set is nobody's: it is ignored.
TEST_F(QuickListTest, AStrayHandOverInTheEnvironmentIsIgnored) {
    writeHosts(kLatin1Line + entry(2));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ctl::kListedSoFarVariable), QStringLiteral("0:5:3;"));
    const CtlRun quick =
        runCtl(QStringLiteral(FLEETPATH_CTL), {QStringLiteral("list")}, {}, environment);
    const CtlRun full = runCtl(QStringLiteral(FLEETPATH_CTL_CORE), {QStringLiteral("list")});
    EXPECT_EQ(quick.status, 0) << quick.err.constData();
    EXPECT_EQ(quick.out, full.out);
}

TEST(ListedSoFarTest, OnlyWhatDescribeWroteIsRead) {
    const ctl::ListedSoFar listed{7, 123456789012LL, 42};
    const std::optional<ctl::ListedSoFar> back = ctl::listedSoFar(describe(listed).c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fd, 7);
    EXPECT_EQ(back->offset, 123456789012LL);
    EXPECT_EQ(back->rows, 42);
    for (const char* text : {"", "7:1", "7:1:2", "7:1:2;x", "-1:0:0;", "7:-5:0;", "a:1:2;",
                             "7:1:99999999999999999999;", " 7:1:2;"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ctl::listedSoFar(text));
    }
    EXPECT_FALSE(ctl::listedSoFar(nullptr));
}

TEST(HostsPlaceTest, TheSystemsFileOrTheSandboxsExactName) {
    EXPECT_EQ(ctl::hostsPlace("").path(), "/etc/hosts");
    EXPECT_EQ(ctl::hostsPlace("/tmp/box").path(), "/tmp/box/windows/Hosts");
    EXPECT_EQ(ctl::hostsPlace("/tmp/box//").path(), "/tmp/box/windows/Hosts");
}

TEST(LeftoversTest, OnlyTheNamesOfAnInterruptedReplacementCount) {
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {"hosts.fleetpath-backup", true},
        {"hosts.fleetpath-journal", true},
        {"hosts.fleetpath-new", true},
        {".hosts.fleetpath-123.abcdef", true},
        {"hosts.fleetpath-kept", false},
        {"hosts.fleetpath-kept-2", false},
        {"Hosts.fleetpath-backup", false},
        {"Hosts.lit", false},
        {".Hosts.lit.fleetpath-1.a", false},
        {"hosts.fleetpath-newer", false},
        {"hosts", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        SandboxRoot::write(folder.path() + QStringLiteral("/hosts"), "");
        SandboxRoot::write(folder.path() + u'/' + QLatin1String(c.name), "");
        EXPECT_EQ(platform::plain::mayHoldLeftoversOf(
                      QFile::encodeName(folder.path()).toStdString(), "hosts"),
                  c.leftover);
    }
    EXPECT_TRUE(platform::plain::mayHoldLeftoversOf("/no/such/folder", "hosts"));
}

} // namespace
} // namespace fp::test
