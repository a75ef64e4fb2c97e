#include "platform/Elevation.h"
#include "sites/HostsRequest.h"
#include "support/SandboxRoot.h"
#include "support/ShellSupport.h"

#include <QDir>
#include <QList>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

namespace request = sites::HostsRequest;

// The real pkexec route with a stand-in for pkexec first on PATH: it counts its starts and
// then behaves as the script body says (run the helper, refuse, ...).
class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SandboxRoot::write(hosts(), "127.0.0.1 localhost\n");
        QDir().mkpath(bin());
    }
    void TearDown() override { platform::backendInstance<platform::IElevation>().endSession(); }

    void fakePkexec(const QByteArray& body) {
        writeScript(bin() + QStringLiteral("/pkexec"),
                    "echo started >> '" + QFile::encodeName(starts()) + "'\n" + body);
    }
    static QByteArray runHelper() {
        return QByteArrayLiteral("exec '" FLEETPATH_HOSTS_HELPER "'\n");
    }

    QString bin() const { return sandbox.path() + QStringLiteral("/bin"); }
    QString starts() const { return sandbox.path() + QStringLiteral("/starts"); }
    QString hosts() const { return sandbox.windows() + QStringLiteral("/Hosts"); }
    int startCount() const { return static_cast<int>(lines(starts()).size()); }

    QByteArray append(const QByteArray& entry) {
        return platform::backendInstance<platform::IElevation>().send(
            request::encode({request::Operation::Append, entry, {}}));
    }

    SandboxRoot sandbox;
};

TEST_F(ElevationTest, OneAuthorisationServesTheWholeSession) {
    ScopedPath path(bin(), ScopedPath::Prepend);
    fakePkexec(runHelper());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(
            append("10.0.0." + QByteArray::number(i) + "\thost" + QByteArray::number(i) + "\t"),
            "OK");
    EXPECT_EQ(startCount(), 1);
    EXPECT_EQ(SandboxRoot::read(hosts()).count("Ombrel Fleetpath"), 10);
}

TEST_F(ElevationTest, RefusalOrMissingPkexecIsElevationRefusedAndWritesNothing) {
    struct Case {
        const char* what;
        QByteArray pkexec; // empty: there is no pkexec
    };
    const Case cases[] = {
        {"authentication dismissed", "exit 126\n"},
        {"not authorised", "exit 127\n"},
        {"no pkexec", {}},
    };
    for (const Case& c : cases) {
        QFile::remove(bin() + QStringLiteral("/pkexec"));
        if (!c.pkexec.isEmpty())
            fakePkexec(c.pkexec);
        ScopedPath path(bin(), ScopedPath::Only);
        EXPECT_THROW(append("10.0.0.1\thost\t"), platform::ElevationRefused) << c.what;
        platform::backendInstance<platform::IElevation>().endSession();
        EXPECT_EQ(SandboxRoot::read(hosts()), "127.0.0.1 localhost\n") << c.what;
    }
}

TEST_F(ElevationTest, HelperThatDiesIsReportedAndTheNextRequestStartsANewOne) {
    ScopedPath path(bin(), ScopedPath::Prepend);
    // The first helper answers one request and then dies; later ones live.
    fakePkexec("if [ \"$(wc -l < '" + QFile::encodeName(starts()) +
               "')\" -eq 1 ]; then head -c 25 >/dev/null; echo OK; "
               "read -r line; exit 1; fi\n" +
               runHelper());
    EXPECT_EQ(append("10.0.0.1\thost1\t"), "OK");
    try {
        append("10.0.0.2\thost2\t");
        ADD_FAILURE() << "a dead helper was not reported";
    } catch (const platform::ElevationRefused&) {
        ADD_FAILURE() << "a dead helper is not a refusal";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 57);
    }
    EXPECT_EQ(append("10.0.0.3\thost3\t"), "OK");
    EXPECT_EQ(startCount(), 2);
    const QByteArray content = SandboxRoot::read(hosts());
    EXPECT_FALSE(content.contains("host2")); // never written twice or half
    EXPECT_TRUE(content.contains("host3"));
}

// pkexec ends with 127 both when the user was refused and when no authentication agent runs
// to ask; only its error output tells them apart, and the user is told which.
TEST_F(ElevationTest, ARefusalSaysWhetherAnyoneCouldAskForThePassword) {
    struct Case {
        const char* what;
        QByteArray pkexec;
        QString message;
    };
    const Case cases[] = {
        {"no agent",
         "echo 'Error executing command as another user: No authentication agent found.' >&2\n"
         "exit 127\n",
         platform::ElevationRefused::noAgentMessage()},
        // Started without a terminal, pkexec fails to make an agent of its own.
        {"no agent and no terminal",
         "echo 'Error creating textual authentication agent: Error opening current controlling "
         "terminal for the process (`/dev/tty'\\''): No such device or address' >&2\nexit 127\n",
         platform::ElevationRefused::noAgentMessage()},
        {"not authorised",
         "printf 'Error executing command as another user: Not authorized\\n\\nThis incident "
         "has been reported.\\n' >&2\nexit 127\n",
         platform::ElevationRefused::message()},
        {"dismissed",
         "echo 'Error executing command as another user: Request dismissed' >&2\nexit 126\n",
         platform::ElevationRefused::message()},
        // The words alone are no verdict: a helper that printed them and failed is no refusal.
        {"agent text with another status", "echo 'No authentication agent found.' >&2\nexit 1\n",
         QString()},
    };
    ScopedPath path(bin(), ScopedPath::Prepend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakePkexec(c.pkexec);
        try {
            append("10.0.0.1\thost\t");
            ADD_FAILURE() << "no failure";
        } catch (const platform::ElevationRefused& refused) {
            EXPECT_EQ(refused.description(), c.message);
        } catch (const RuntimeError& failure) {
            EXPECT_TRUE(c.message.isEmpty()) << failure.description().toStdString();
        }
        platform::backendInstance<platform::IElevation>().endSession();
    }
    EXPECT_EQ(SandboxRoot::read(hosts()), "127.0.0.1 localhost\n");
    EXPECT_NE(platform::ElevationRefused::noAgentMessage(), platform::ElevationRefused::message());
}

// The notice is on while the system asks for the password: from the start of a new helper
// to its first answer, or its end. Requests to a helper that answers ask nobody.
TEST_F(ElevationTest, TheAuthenticationNoticeIsOnWhileThePasswordIsAskedFor) {
    QList<bool> notices;
    platform::setAuthenticationNotice([&](bool asking) { notices.append(asking); });
    ScopedPath path(bin(), ScopedPath::Prepend);

    fakePkexec(runHelper());
    EXPECT_EQ(append("10.0.0.1\thost1\t"), "OK");
    EXPECT_EQ(append("10.0.0.2\thost2\t"), "OK");
    EXPECT_EQ(notices, (QList<bool>{true, false}));

    platform::backendInstance<platform::IElevation>().endSession();
    notices.clear();
    fakePkexec("exit 126\n");
    EXPECT_THROW(append("10.0.0.3\thost3\t"), platform::ElevationRefused);
    EXPECT_EQ(notices, (QList<bool>{true, false}));
    platform::setAuthenticationNotice({});
}

TEST_F(ElevationTest, NeededOnlyOnTheSystemForAFileOfAnotherOwner) {
    // Inside a sandbox the program writes its own files.
    EXPECT_FALSE(platform::backendInstance<platform::IElevation>().needed(hosts()));
}

} // namespace
} // namespace fp::test
