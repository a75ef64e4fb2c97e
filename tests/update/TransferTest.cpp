/*
 * Checks the transfer made by platform::makeTransfer against a local TestServer. It covers whole
 * bodies whatever the status, UTF-8 text, the order of reported states, failure numbers,
 * cancelling, refusal of a nested transfer, size limits, deadlines, and refusal of redirects away
 * from https. Failures are compared by the number carried by the RuntimeError that a call throws.
 * A VirtualClock stands in for the clock for the fixture's life, and its wait count shows the
 * transfer waiting through it.
 */
#include "update/TestServer.h"

#include "platform/RuntimeError.h"
#include "platform/Transfer.h"
#include "support/VirtualClock.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fp;
using platform::ITransfer;
using ::testing::ElementsAre;

namespace {

// Limits no test reply comes near.
constexpr platform::TransferLimits kLimits{64 << 20, 60000};

// `states` records each state value the transfer reports, in order, across every call in a test.
class TransferTest : public ::testing::Test {
protected:
    // The 2000 ms timeout applies unless a test sets its own.
    TransferTest() : transfer(platform::makeTransfer()) {
        transfer->setStateHandler([this](std::int16_t state) { states.push_back(state); });
        transfer->setTimeout(2000);
    }

    // The run-time error number a call fails with, or 0.
    template <class Call> std::int32_t failureOf(Call&& call) {
        // Exceptions other than RuntimeError propagate and end the test.
        try {
            call();
        } catch (const RuntimeError& failure) {
            return failure.number();
        }
        return 0;
    }

    // Members are built in declaration order, so the clock is installed before the transfer exists
    // and outlives it.
    test::VirtualClock clock;
    test::TestServer server;
    std::unique_ptr<ITransfer> transfer;
    std::vector<std::int16_t> states;
};

// A port on 127.0.0.1 on which nothing listens.
int closedPort() {
    // Binding to port 0 lets the system choose a free port; closing the socket leaves nothing
    // listening on it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A 418 reply and the server's 404 page still return their bodies, so a non-200 status is not a
// failure.
TEST_F(TransferTest, ReturnsTheWholeBodyWhateverTheStatus) {
    server.put("/ok", "3.0.1");
    server.put("/teapot", "short and stout", 418);
    EXPECT_EQ(transfer->getText(server.url("/ok"), kLimits), QStringLiteral("3.0.1"));
    EXPECT_EQ(transfer->getBytes(server.url("/teapot"), kLimits), QByteArray("short and stout"));
    EXPECT_TRUE(transfer->getText(server.url("/missing"), kLimits)
                    .contains(QLatin1String("File Not Found")));
}

TEST_F(TransferTest, TextIsUtf8AndBytesAreUntouched) {
    // The explicit length keeps the embedded NUL; constructing from the literal alone would stop
    // at it.
    const std::string binary("\x00\xff\r\n\x80 end", 8);
    server.put("/bin", binary);
    server.put("/text", "caf\xc3\xa9");
    EXPECT_EQ(transfer->getBytes(server.url("/bin"), kLimits), QByteArray(binary.data(), 8));
    EXPECT_EQ(transfer->getText(server.url("/text"), kLimits), QStringLiteral("caf\u00e9"));
}

TEST_F(TransferTest, RaisesTheStatesInOrder) {
    server.put("/ver", "3.0.0");
    transfer->getText(server.url("/ver"), kLimits);
    // Eleven states are expected, with 12 reported between 8 and 9.
    EXPECT_THAT(states, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10));
    states.clear();
    // Every transfer reports the whole sequence anew, the look-up included.
    transfer->getText(server.url("/ver"), kLimits);
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(states.size(), 11u);
}

TEST_F(TransferTest, NoConnectionFailsWithStateError) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    EXPECT_EQ(failureOf([&] { transfer->getText(url, kLimits); }), platform::TransferCannotConnect);
    // A failed transfer ends with StateError as its last reported state and leaves the object
    // idle.
    EXPECT_EQ(states.back(), platform::StateError);
    EXPECT_FALSE(transfer->busy());
}

TEST_F(TransferTest, MalformedOrForeignAddressesAreRefused) {
    // Each address is refused as malformed, including well-formed ones whose scheme is neither
    // http nor https.
    for (const char* url : {"nonsense:://", "file:///etc/passwd", "ftp://127.0.0.1/x"})
        EXPECT_EQ(failureOf([&] { transfer->getBytes(QString::fromLatin1(url), kLimits); }),
                  platform::TransferUrlMalformed)
            << url;
}

// With a 150 ms timeout, more than one wait on the clock shows the transfer waited in steps rather
// than blocking.
TEST_F(TransferTest, ServerThatNeverAnswersTimesOut) {
    server.hang("/hang");
    transfer->setTimeout(150);
    EXPECT_EQ(failureOf([&] { transfer->getText(server.url("/hang"), kLimits); }),
              platform::TransferTimedOut);
    // The window went on processing events meanwhile.
    EXPECT_GT(clock.waits(), 1);
}

TEST_F(TransferTest, CancelFromAnEventEndsTheTransfer) {
    server.hang("/hang");
    transfer->setTimeout(60000);
    // The timer fires only while events are processed during the transfer's waits; the 60000 ms
    // timeout is far away, so only the cancel can end the transfer.
    QTimer::singleShot(30, [&] { transfer->cancel(); });
    EXPECT_EQ(failureOf([&] { transfer->getText(server.url("/hang"), kLimits); }),
              platform::TransferAborted);
    EXPECT_FALSE(transfer->busy());
    // Cancel without a transfer is harmless, and the object works on.
    transfer->cancel();
    server.put("/ok", "fine");
    EXPECT_EQ(transfer->getText(server.url("/ok"), kLimits), QStringLiteral("fine"));
}

TEST_F(TransferTest, ASecondTransferMeanwhileIsRefused) {
    server.put("/ok", "fine");
    std::int32_t inner = 0;
    // The handler runs inside the outer transfer; the nested call must fail with TransferBusy and
    // leave the outer one to finish normally.
    transfer->setStateHandler([&](std::int16_t state) {
        if (state == platform::StateRequesting)
            inner = failureOf([&] { transfer->getText(server.url("/ok"), kLimits); });
    });
    EXPECT_EQ(transfer->getText(server.url("/ok"), kLimits), QStringLiteral("fine"));
    EXPECT_EQ(inner, platform::TransferBusy);
}

TEST_F(TransferTest, AReplyThatBreaksOffFails) {
    // The server declares 1000000 bytes, sends 400000 and closes, so fewer bytes than declared
    // reach the sink.
    server.breakOff("/half", 1000000, 400000);
    std::size_t received = 0;
    EXPECT_EQ(failureOf([&] {
                  transfer->getStreamed(server.url("/half"), kLimits,
                                        [&](const char*, std::size_t size) { received += size; });
              }),
              platform::TransferAborted);
    EXPECT_LT(received, 1000000u);
}

TEST_F(TransferTest, ASinkFailureEndsTheTransferWithThatFailure) {
    server.put("/big", std::string(200000, 'b'));
    EXPECT_EQ(failureOf([&] {
                  transfer->getStreamed(server.url("/big"), kLimits, [](const char*, std::size_t) {
                      // An exception thrown by the sink ends the transfer with the sink's own
                      // number, 61 here.
                      throw RuntimeError(61, QStringLiteral("Disk full"));
                  });
              }),
              61);
}

// A reply may not take more than its limits: a declared length over the size is refused
// before any of the body is taken, an undeclared one once it passes the size, and a body that
// trickles on, resetting the idle time-out with every byte, is ended by the deadline.
TEST_F(TransferTest, RepliesBeyondTheirLimitsAreRefused) {
    // A declared length of 100001 is refused under a 100000 limit with 0 bytes taken, and fits
    // exactly under a 100001 limit.
    server.breakOff("/declared", 100001, 100001);
    server.breakOff("/declared-huge", std::size_t(1) << 40, 65536);
    server.chunked("/undeclared", 400000);
    server.chunked("/undeclared-fits", 100000);
    // 100 bytes with a 20 ms pause after each one take about 99 × 20 = 1980 ms, far past the 300
    // ms deadline.
    server.trickle("/trickle", 100, std::chrono::milliseconds(20));
    struct Case {
        const char* path;
        platform::TransferLimits limits;
        // An empty detail is contained in any description, so cases that succeed pass the
        // description check.
        std::int32_t failure; // 0: none
        const char* detail;
        std::size_t mostReceived;
    };
    const Case cases[] = {
        {"/declared",
         {100000, 60000},
         platform::TransferAborted,
         "the reply is larger than the 100000 bytes allowed for it",
         0},
        {"/declared", {100001, 60000}, 0, "", 100001},
        {"/declared-huge",
         {64 << 20, 60000},
         platform::TransferAborted,
         "than the 64 MiB allowed",
         0},
        {"/undeclared",
         {100000, 60000},
         platform::TransferAborted,
         "the reply is larger than the 100000 bytes allowed for it",
         100000},
        {"/undeclared-fits", {100000, 60000}, 0, "", 100000},
        {"/trickle", {1000, 300}, platform::TransferTimedOut, "timed out", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::size_t received = 0;
        QString description;
        std::int32_t failure = 0;
        try {
            transfer->getStreamed(server.url(c.path), c.limits,
                                  [&](const char*, std::size_t size) { received += size; });
        } catch (const RuntimeError& error) {
            failure = error.number();
            description = error.description();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(description.contains(QLatin1String(c.detail))) << description.toStdString();
        // For the undeclared 400000-byte body, at most the 100000 allowed bytes may reach the sink
        // before the refusal.
        EXPECT_LE(received, c.mostReceived);
        EXPECT_FALSE(transfer->busy());
    }
    // Held in memory, a reply has the same bound.
    EXPECT_EQ(failureOf([&] {
                  // A 1000-byte limit against the 400000-byte undeclared body.
                  transfer->getBytes(server.url("/undeclared"), {1000, 60000});
              }),
              platform::TransferAborted);
}

// What was asked for over https is not taken from plain http: the server cannot send the
// program on to an address where anyone on the way may change the reply.
TEST_F(TransferTest, ARedirectFromHttpsToPlainHttpIsRefused) {
    test::TestServer secure(test::TestServer::Security::Tls);
    // The transfer must trust the secure server's own certificate before any https request can
    // succeed.
    transfer->setCertificateAuthorities(test::TestServer::certificateAuthority());
    server.put("/patch", "plain patch");
    secure.put("/patch", "secure patch");
    secure.redirect("/to-plain", server.url("/patch"));
    secure.redirect("/to-secure", secure.url("/patch"));
    server.redirect("/up", secure.url("/patch"));

    EXPECT_EQ(transfer->getBytes(secure.url("/patch"), kLimits), QByteArray("secure patch"));
    EXPECT_EQ(transfer->getBytes(secure.url("/to-secure"), kLimits), QByteArray("secure patch"));
    EXPECT_EQ(transfer->getBytes(server.url("/up"), kLimits), QByteArray("secure patch"));
    // If the plain server's request count is unchanged afterwards, the redirect was refused before
    // any request was sent to plain http.
    const int plainRequests = server.requests();
    try {
        transfer->getBytes(secure.url("/to-plain"), kLimits);
        ADD_FAILURE() << "the redirect was followed";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), platform::TransferAborted);
        EXPECT_TRUE(failure.description().contains(QLatin1String("plain http")))
            << failure.description().toStdString();
    }
    EXPECT_EQ(server.requests(), plainRequests);
    EXPECT_EQ(states.back(), platform::StateError);
    // Nor is a transfer sent on to anything but http.
    server.redirect("/to-ftp", QStringLiteral("ftp://127.0.0.1/patch"));
    EXPECT_EQ(failureOf([&] { transfer->getBytes(server.url("/to-ftp"), kLimits); }),
              platform::TransferAborted);
}

} // namespace
