#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fp::platform {

// The states a transfer reports, in the order it passes through them.
enum TransferState : std::int16_t {
    StateNone = 0,
    StateResolvingHost = 1,
    StateHostResolved = 2,
    StateConnecting = 3,
    StateConnected = 4,
    StateRequesting = 5,
    StateRequestSent = 6,
    StateReceivingResponse = 7,
    StateResponseReceived = 8,
    StateDisconnecting = 9,
    StateDisconnected = 10,
    StateError = 11,
    StateResponseCompleted = 12,
};

// The run-time error numbers of a failed transfer.
enum TransferError : std::int32_t {
    TransferUrlMalformed = 35752,
    TransferCannotConnect = 35754, // no connection, or the host name does not resolve
    TransferAborted = 35756,       // cancelled, or the connection broke off mid-reply
    TransferTimedOut = 35761,
    TransferBusy = 35764, // a transfer is already running on this object
};

// What one transfer may take. A body longer than `maxBytes` is refused: a reply that declares
// a longer one before any of its body is taken, any other as soon as it passes the size. The
// whole transfer must end within the deadline, however steadily its bytes come; beside it,
// the idle time-out ends a transfer that makes no progress.
struct TransferLimits {
    qint64 maxBytes = 0;
    int deadlineMilliseconds = 0;
};

// One HTTP GET at a time, synchronous: the call returns when the whole reply has arrived.
// The body is returned whatever the HTTP status (a missing file gives the server's error
// page); a transfer that gets no reply, or more than its limits allow, throws fp::RuntimeError
// with a TransferError number. A redirect may not leave https for plain http.
// While it runs, window events are processed through the platform clock's wait, so an event
// handler may call cancel(); a second get() meanwhile is refused with TransferBusy.
class ITransfer {
public:
    using StateHandler = std::function<void(std::int16_t state)>;
    // Receives the body piece by piece; may throw to abandon the transfer.
    using Sink = std::function<void(const char* data, std::size_t size)>;

    static constexpr int DefaultTimeoutMilliseconds = 60000;

    virtual ~ITransfer() = default;

    // Called on the calling thread each time the transfer moves to another state.
    virtual void setStateHandler(StateHandler handler) = 0;
    // How long the transfer may go without any progress before it fails as timed out. A body
    // that comes slower than kMinimumBytesPerSecond for as long fails the same way.
    virtual void setTimeout(int milliseconds) = 0;
    static constexpr long kMinimumBytesPerSecond = 1024;
    // Trusts the certificates of this PEM file instead of the system's, for a server with a
    // certificate of its own (the tests' local https server).
    virtual void setCertificateAuthorities(const QString& pemFile) = 0;

    virtual QByteArray getBytes(const QString& url, const TransferLimits& limits) = 0;
    // The body as text (UTF-8, the program's code page).
    virtual QString getText(const QString& url, const TransferLimits& limits) = 0;
    // Streams the body into the sink instead of holding it.
    virtual void getStreamed(const QString& url, const TransferLimits& limits,
                             const Sink& sink) = 0;

    // Ends the running transfer (its get() then fails with TransferAborted); harmless when
    // none is running.
    virtual void cancel() = 0;
    virtual bool busy() const = 0;
};

// A new transfer object of the portable backend.
std::unique_ptr<ITransfer> makeTransfer();

} // namespace fp::platform
