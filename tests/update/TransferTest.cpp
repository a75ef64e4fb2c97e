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

class TransferTest : public ::testing::Test {
protected:
    TransferTest() : transfer(platform::makeTransfer()) {
        transfer->setStateHandler([this](std::int16_t state) { states.push_back(state); });
        transfer->setTimeout(2000);
    }

    // The run-time error number a call fails with, or 0.
    template <class Call> std::int32_t failureOf(Call&& call) {
        try {
            call();
        } catch (const RuntimeError& failure) {
            return failure.number();
        }
        return 0;
    }

    test::VirtualClock clock;
    test::TestServer server;
    std::unique_ptr<ITransfer> transfer;
    std::vector<std::int16_t> states;
};

// A port on 127.0.0.1 on which nothing listens.
int closedPort() {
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

TEST_F(TransferTest, ReturnsTheWholeBodyWhateverTheStatus) {
    server.put("/ok", "3.0.1");
    server.put("/teapot", "short and stout", 418);
    EXPECT_EQ(transfer->getText(server.url("/ok")), QStringLiteral("3.0.1"));
    EXPECT_EQ(transfer->getBytes(server.url("/teapot")), QByteArray("short and stout"));
    EXPECT_TRUE(
        transfer->getText(server.url("/missing")).contains(QLatin1String("File Not Found")));
}

TEST_F(TransferTest, TextIsUtf8AndBytesAreUntouched) {
    const std::string binary("\x00\xff\r\n\x80 end", 8);
    server.put("/bin", binary);
    server.put("/text", "caf\xc3\xa9");
    EXPECT_EQ(transfer->getBytes(server.url("/bin")), QByteArray(binary.data(), 8));
    EXPECT_EQ(transfer->getText(server.url("/text")), QStringLiteral("caf\u00e9"));
}

TEST_F(TransferTest, RaisesTheStatesInOrder) {
    server.put("/ver", "3.0.0");
    transfer->getText(server.url("/ver"));
    EXPECT_THAT(states, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10));
    states.clear();
    // Every transfer reports the whole sequence anew, the look-up included.
    transfer->getText(server.url("/ver"));
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(states.size(), 11u);
}

TEST_F(TransferTest, NoConnectionFailsWithStateError) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    EXPECT_EQ(failureOf([&] { transfer->getText(url); }), platform::TransferCannotConnect);
    EXPECT_EQ(states.back(), platform::StateError);
    EXPECT_FALSE(transfer->busy());
}

TEST_F(TransferTest, MalformedOrForeignAddressesAreRefused) {
    for (const char* url : {"nonsense:://", "file:///etc/passwd", "ftp://127.0.0.1/x"})
        EXPECT_EQ(failureOf([&] { transfer->getBytes(QString::fromLatin1(url)); }),
                  platform::TransferUrlMalformed)
            << url;
}

TEST_F(TransferTest, ServerThatNeverAnswersTimesOut) {
    server.hang("/hang");
    transfer->setTimeout(150);
    EXPECT_EQ(failureOf([&] { transfer->getText(server.url("/hang")); }),
              platform::TransferTimedOut);
    // The window went on processing events meanwhile.
    EXPECT_GT(clock.waits(), 1);
}

TEST_F(TransferTest, CancelFromAnEventEndsTheTransfer) {
    server.hang("/hang");
    transfer->setTimeout(60000);
    QTimer::singleShot(30, [&] { transfer->cancel(); });
    EXPECT_EQ(failureOf([&] { transfer->getText(server.url("/hang")); }),
              platform::TransferAborted);
    EXPECT_FALSE(transfer->busy());
    // Cancel without a transfer is harmless, and the object works on.
    transfer->cancel();
    server.put("/ok", "fine");
    EXPECT_EQ(transfer->getText(server.url("/ok")), QStringLiteral("fine"));
}

TEST_F(TransferTest, ASecondTransferMeanwhileIsRefused) {
    server.put("/ok", "fine");
    std::int32_t inner = 0;
    transfer->setStateHandler([&](std::int16_t state) {
        if (state == platform::StateRequesting)
            inner = failureOf([&] { transfer->getText(server.url("/ok")); });
    });
    EXPECT_EQ(transfer->getText(server.url("/ok")), QStringLiteral("fine"));
    EXPECT_EQ(inner, platform::TransferBusy);
}

TEST_F(TransferTest, AReplyThatBreaksOffFails) {
    server.breakOff("/half", 1000000, 400000);
    std::size_t received = 0;
    EXPECT_EQ(failureOf([&] {
                  transfer->getStreamed(server.url("/half"),
                                        [&](const char*, std::size_t size) { received += size; });
              }),
              platform::TransferAborted);
    EXPECT_LT(received, 1000000u);
}

TEST_F(TransferTest, ASinkFailureEndsTheTransferWithThatFailure) {
    server.put("/big", std::string(200000, 'b'));
    EXPECT_EQ(failureOf([&] {
                  transfer->getStreamed(server.url("/big"), [](const char*, std::size_t) {
                      throw RuntimeError(61, QStringLiteral("Disk full"));
                  });
              }),
              61);
}

} // namespace
