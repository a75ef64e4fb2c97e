/*
 * Runs the built command-line program as a separate process against a hosts file inside a
 * SandboxRoot, and checks its exit status, both output streams and the file's bytes after each
 * run. CtlTest writes the system lines into the sandbox's file before every test and starts the
 * program through runCtl, with optional standard input. CtlRefreshTest builds on it: it starts a
 * local DNS server and probe servers, points the refresh settings at them, then seeds pinned
 * entries. The separate sandbox test names a prepared folder through FLEETPATH_ROOT instead.
 * Throughout, status 0 is success, 1 a failure and 2 a usage error.
 */
#include "CtlRun.h"
#include "platform/RefreshSettings.h"
#include "platform/Registry.h"
#include "platform/Replacement.h"
#include "refresh/Dnsmasq.h"
#include "refresh/ProbeServers.h"
#include "support/InterruptedWrite.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fp::test {
namespace {

QByteArray entry(const char* address, const char* host, const char* comment = "Un-named") {
    return QByteArray(address) + '\t' + host + "\t#" + comment + " - Ombrel Fleetpath\n";
}

// These lines carry no marker, so list reports them as "other", and add, remove and refresh must
// leave them byte for byte. They are separated by spaces, unlike the tab-separated entries the
// program writes.
const QByteArray kSystemLines = "# the machine's own\n127.0.0.1 localhost\n::1 ip6-localhost\n";

// fleetpathctl started as a script starts it, on the sandbox's hosts file.
class CtlTest : public ::testing::Test {
protected:
    // Every test starts from the system lines alone, so no test sees another test's writes.
    void SetUp() override { SandboxRoot::write(hosts(), kSystemLines); }

    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    QString otherList() const { return sandbox.windows() + QStringLiteral("/Hosts.lit"); }
    QByteArray file() const { return SandboxRoot::read(hosts()); }

    // Uses the test process's own environment. The input is written to standard input, which is
    // then closed, so a prompt that reads it sees end of input rather than waiting.
    static CtlRun ctl(const QStringList& arguments, const QByteArray& input = {}) {
        return runCtl(QStringLiteral(FLEETPATH_CTL), arguments, input);
    }

    SandboxRoot sandbox;
};

// The cases are no command, an unknown command, add without a host, and list with an option it
// does not take. Each must print nothing on standard output and a prefixed message on standard
// error, and exit with 2. --help and --version succeed on standard output instead.
TEST_F(CtlTest, UsageErrorsExitWithTwoAndSayWhyOnStandardError) {
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("bogus")}, QStringList{QStringLiteral("add")},
          QStringList{QStringLiteral("list"), QStringLiteral("--yes")}}) {
        // The loop reports every case from the same lines, so the joined arguments label which
        // case failed.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CtlRun run = ctl(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith("fleetpathctl: ")) << run.err.constData();
    }
    const CtlRun help = ctl({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: fleetpathctl COMMAND"));
    EXPECT_EQ(ctl({QStringLiteral("--version")}).out, "fleetpathctl 3.0.0\n");
}

// Each address line becomes address, host, kind and comment separated by tabs. The marker line is
// "pinned", with the comment text before the suffix ("Mine"). The others are "other", with an
// empty comment. The comment line gives no row, so four lines give three rows.
TEST_F(CtlTest, ListShowsEveryAddressLineAsTextOrJson) {
    SandboxRoot::write(hosts(), kSystemLines + entry("192.0.2.1", "site.test", "Mine"));
    const CtlRun text = ctl({QStringLiteral("list")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "127.0.0.1\tlocalhost\tother\t\n::1\tip6-localhost\tother\t\n"
                        "192.0.2.1\tsite.test\tpinned\tMine\n");
    EXPECT_TRUE(text.err.isEmpty());
    const CtlRun json = ctl({QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(rows.size(), 3);
    // QJsonObject::keys returns the keys sorted, so this checks the exact set of four fields, not
    // the order in which they were printed.
    EXPECT_EQ(rows[2].toObject().keys(),
              (QStringList{QStringLiteral("address"), QStringLiteral("comment"),
                           QStringLiteral("host"), QStringLiteral("pinned")}));
    EXPECT_TRUE(rows[2].toObject().value(QStringLiteral("pinned")).toBool());
}

// A missing file is a failure (1), not a usage error (2), and nothing reaches standard output.
TEST_F(CtlTest, AMissingHostsFileIsAFailureToldOnStandardError) {
    QFile::remove(hosts());
    const CtlRun run = ctl({QStringLiteral("list")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith("fleetpathctl: ")) << run.err.constData();
}

// A configuration-management run calls the same command again and again.
TEST_F(CtlTest, AddAndRemoveCanBeRepeated) {
    const QStringList add{QStringLiteral("add"), QStringLiteral("http://user@localhost:8080/page"),
                          QStringLiteral("--comment"), QStringLiteral("Loop")};
    const CtlRun first = ctl(add);
    EXPECT_EQ(first.status, 0) << first.err.constData();
    EXPECT_EQ(first.out, "Website Has Been Added!\n");
    EXPECT_EQ(file(), kSystemLines + entry("127.0.0.1", "localhost", "Loop"));

    // The identical second add succeeds and reports that nothing changed. The bytes stay the same,
    // so repeating it never adds a duplicate line.
    const CtlRun again = ctl(add);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "localhost is already pinned to 127.0.0.1; nothing was changed.\n");
    EXPECT_EQ(file(), kSystemLines + entry("127.0.0.1", "localhost", "Loop"));

    // The second removal finds nothing pinned and must still exit 0 with no output.
    for (int time = 0; time < 2; ++time) {
        const CtlRun remove = ctl({QStringLiteral("remove"), QStringLiteral("localhost")});
        EXPECT_EQ(remove.status, 0) << remove.err.constData();
        EXPECT_TRUE(remove.out.isEmpty() && remove.err.isEmpty());
        // The system's own localhost line stays, byte for byte.
        EXPECT_EQ(file(), kSystemLines);
    }
}

TEST_F(CtlTest, AnAddressThatDoesNotResolveIsAFailure) {
    const CtlRun run = ctl({QStringLiteral("add"), QStringLiteral("http://")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "fleetpathctl: IP Address: Unable to locate host. Either bad URL or you are "
                       "offline.\n");
    EXPECT_EQ(file(), kSystemLines);
}

TEST_F(CtlTest, RestoreAsksUnlessTold) {
    // Before any other list exists, even a confirmed restore fails.
    EXPECT_EQ(ctl({QStringLiteral("restore"), QStringLiteral("--yes")}).status, 1);
    SandboxRoot::write(otherList(), "10.0.0.1 other.test\n");
    const struct {
        QStringList arguments;
        QByteArray input;
        int status;
        QByteArray after;
    } cases[] = {
        {{QStringLiteral("restore")}, "n\n", 1, kSystemLines},
        {{QStringLiteral("restore")}, "", 1, kSystemLines},
        {{QStringLiteral("restore")}, "yes\n", 0, "10.0.0.1 other.test\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.constData());
        const CtlRun run = ctl(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains("Are you sure you want to restore your other list?"));
        EXPECT_EQ(file(), c.after);
    }
    EXPECT_FALSE(QFile::exists(otherList()));
    SandboxRoot::write(otherList(), "10.0.0.2 again.test\n");
    // With --yes the restore goes ahead without reading standard input, and the file becomes the
    // new list's bytes.
    EXPECT_EQ(ctl({QStringLiteral("restore"), QStringLiteral("--yes")}).status, 0);
    EXPECT_EQ(file(), "10.0.0.2 again.test\n");
}

// Where the running user may write the file, repair puts right what an interrupted write left
// itself, at once; with nothing left it does nothing and says nothing.
TEST_F(CtlTest, RepairPutsATornFileRightDirectly) {
    // leaveAt puts the torn file and its records of the write at the sandbox's hosts path. The old
    // content is the system lines, and the interrupted new content had one more entry in front of
    // them.
    const InterruptedWrite interrupted{kSystemLines, entry("192.0.2.1", "a.test") + kSystemLines,
                                       30};
    interrupted.leaveAt(hosts());
    // Guards the test itself: if the torn bytes equalled the old ones, a passing repair would
    // prove nothing.
    ASSERT_NE(interrupted.torn(), kSystemLines);
    // The second pass has nothing to repair and must still exit 0 and stay silent.
    for (int time = 0; time < 2; ++time) {
        const CtlRun run = ctl({QStringLiteral("repair")});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty())
            << run.out.constData() << run.err.constData();
        EXPECT_EQ(file(), kSystemLines);
        // Beyond the file's bytes, no record of the interrupted write may remain beside it.
        EXPECT_EQ(platform::replacement::leftoversOf(hosts()),
                  platform::replacement::Leftovers::None);
    }
    // repair takes no argument, so an extra one is a usage error.
    EXPECT_EQ(ctl({QStringLiteral("repair"), QStringLiteral("now")}).status, 2);
}

// A sandbox prepared by someone else (or that someone else could change) is refused before
// anything is read or written: here its hosts file is a link to a file of another's, which
// would otherwise be listed, have a line appended and lose its write bits.
TEST(CtlSandboxTest, AFolderAnotherUserPreparedIsRefusedAndItsLinksAreNotFollowed) {
    // One folder holds another's file, mode 0640. The other is the prepared sandbox, whose
    // windows/Hosts is a symbolic link to that file.
    QTemporaryDir prepared;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(prepared.isValid() && elsewhere.isValid());
    const QString victim = elsewhere.path() + QStringLiteral("/theirs");
    const QByteArray theirs = "10.9.9.9\tvictim.test\n";
    SandboxRoot::write(victim, theirs);
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0640), 0);
    ASSERT_TRUE(QDir(prepared.path()).mkpath(QStringLiteral("windows")));
    ASSERT_TRUE(QFile::link(victim, prepared.path() + QStringLiteral("/windows/Hosts")));
    // As root, another user's folder; as an ordinary user, a folder everyone may write.
    const QByteArray folder = QFile::encodeName(prepared.path());
    // lchown changes the owner of the link itself, not its target. The empty suffix names the
    // prepared folder itself.
    if (::geteuid() == 0) {
        for (const char* path : {"", "/windows", "/windows/Hosts"})
            ASSERT_EQ(::lchown((folder + path).constData(), kUnprivilegedId, kUnprivilegedId), 0);
    } else {
        ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FLEETPATH_ROOT"), prepared.path());
    // After each command, the target's bytes and its mode are checked again. This shows that list
    // did not print it, add did not append to it and repair did not change its bits.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("add"), QStringLiteral("localhost")},
          QStringList{QStringLiteral("list")}, QStringList{QStringLiteral("repair")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CtlRun run = runCtl(QStringLiteral(FLEETPATH_CTL), arguments, {}, environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(run.err.startsWith("fleetpathctl: FLEETPATH_ROOT names " + folder + ", which "))
            << run.err.constData();
        EXPECT_EQ(SandboxRoot::read(victim), theirs);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &info), 0);
        // The 07777 mask keeps the permission, set-ID and sticky bits and drops the file-type bits
        // of st_mode.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    ::chmod(folder.constData(), 0700);
}

// Creates or opens the refresh settings key with full access, stores the value as a string, then
// closes the key.
void setRefreshSetting(const char* name, const QString& value) {
    using namespace platform;
    RegHandle key = 0;
    ASSERT_EQ(registry().createKey(HKEY_LOCAL_MACHINE, QLatin1String(kRefreshSettingsKey),
                                   KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    // REG_SZ data is stored with its terminating zero byte, hence the appended '\0'.
    ASSERT_EQ(registry().setValue(key, QLatin1String(name), REG_SZ, value.toUtf8() + '\0'),
              ERROR_SUCCESS);
    registry().closeKey(key);
}

// The refresh against a real DNS server and TLS servers on this machine (see ProbeServers):
// site.test current, moved.test moved but still served at its pin, stale.test pinned to an
// address where nothing listens, vanished.test gone from DNS.
class CtlRefreshTest : public CtlTest {
protected:
    // The base SetUp runs first. If the DNS server did not start, the test is skipped before any
    // setting is written. The settings point the program's DNS lookups, certificate checks and
    // both probe ports at the local servers, and the seeded file is written last, over the system
    // lines.
    void SetUp() override {
        CtlTest::SetUp();
        if (!dns.running())
            GTEST_SKIP() << dns.whyNotRunning().toStdString();
        setRefreshSetting("DNS Server", dns.server());
        setRefreshSetting("CA File", servers.authority.caFile());
        setRefreshSetting("HTTPS Port", QString::number(servers.valid.port()));
        setRefreshSetting("HTTP Port", QString::number(servers.plainHttp.port()));
        SandboxRoot::write(hosts(), before());
    }

    static QByteArray before() {
        return kSystemLines + entry("127.0.0.1", "site.test") + entry("127.0.0.1", "moved.test") +
               entry("127.0.0.2", "stale.test") + entry("127.0.0.1", "vanished.test");
    }
    static QByteArray after() {
        return kSystemLines + entry("127.0.0.1", "site.test") + entry("127.0.0.1", "moved.test") +
               entry("127.0.0.1", "stale.test") + entry("127.0.0.1", "vanished.test");
    }

    ProbeServers servers;
    Dnsmasq dns{{QStringLiteral("host-record=site.test,127.0.0.1"),
                 QStringLiteral("host-record=moved.test,127.0.0.3"),
                 QStringLiteral("host-record=stale.test,127.0.0.1")}};
};

TEST_F(CtlRefreshTest, ReplacesTheStalePinAndSaysWhy) {
    // A dry run reports but leaves the file's bytes untouched.
    const CtlRun dry = ctl({QStringLiteral("refresh"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.status, 0) << dry.err.constData();
    EXPECT_EQ(file(), before());
    EXPECT_TRUE(dry.out.endsWith("Dry run: nothing was written.\n"));

    const CtlRun run = ctl({QStringLiteral("refresh")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    // Only pins that are not current are reported: site.test gives no line, and the three lines
    // come in the order of the file.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << run.out.constData();
    EXPECT_TRUE(lines[0].startsWith("moved.test 127.0.0.1 kept: DNS gives other addresses"));
    EXPECT_TRUE(lines[1].startsWith("stale.test 127.0.0.2 -> 127.0.0.1: "));
    EXPECT_TRUE(lines[2].startsWith("vanished.test 127.0.0.1 kept: DNS no longer gives"));
    EXPECT_EQ(file(), after());

    // Again: everything is as it should be, and the file stays as it is.
    const CtlRun again = ctl({QStringLiteral("refresh"), QStringLiteral("stale.test")});
    // A refresh limited to one host that is now current prints nothing.
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out.isEmpty()) << again.out.constData();
    EXPECT_EQ(file(), after());
}

TEST_F(CtlRefreshTest, JsonGivesEveryVerdict) {
    // stale.test is named before site.test, yet pins[0] is site.test, so the pins come in file
    // order, not argument order.
    const CtlRun run =
        ctl({QStringLiteral("refresh"), QStringLiteral("--json"), QStringLiteral("--dry-run"),
             QStringLiteral("stale.test"), QStringLiteral("site.test")});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    // false because of --dry-run.
    EXPECT_EQ(result.value(QStringLiteral("written")), QJsonValue(false));
    const QJsonArray pins = result.value(QStringLiteral("pins")).toArray();
    ASSERT_EQ(pins.size(), 2);
    const QJsonObject current = pins[0].toObject();
    EXPECT_EQ(current.value(QStringLiteral("host")), QStringLiteral("site.test"));
    EXPECT_EQ(current.value(QStringLiteral("verdict")), QStringLiteral("current"));
    // A current pin has a null replacement, while the replaced one carries the new address and a
    // non-empty reason.
    EXPECT_TRUE(current.value(QStringLiteral("replacement")).isNull());
    const QJsonObject stale = pins[1].toObject();
    EXPECT_EQ(stale.value(QStringLiteral("verdict")), QStringLiteral("stale-replaced"));
    EXPECT_EQ(stale.value(QStringLiteral("address")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(stale.value(QStringLiteral("replacement")), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(stale.value(QStringLiteral("reason")).toString().isEmpty());
    EXPECT_EQ(file(), before());
}

TEST_F(CtlRefreshTest, AHostThatIsNotPinnedIsAFailure) {
    // localhost is in the file, but only as a system line, so there is no pin to refresh. The run
    // fails with 1 and the file stays as it was.
    const CtlRun run = ctl({QStringLiteral("refresh"), QStringLiteral("localhost")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "fleetpathctl: localhost is not pinned in the hosts file\n");
    EXPECT_EQ(file(), before());
}

} // namespace
} // namespace fp::test
