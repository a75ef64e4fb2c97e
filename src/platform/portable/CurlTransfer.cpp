/*
 * Performs single HTTP(S) GETs with libcurl while the caller's window events keep being processed.
 * run drives one easy handle on a private multi handle in short poll steps and calls
 * clock().waitForEvents(0) between them. The open-socket, prerequest, header and body callbacks
 * move m_reached up through the states in order, reporting each to the state handler. A callback's
 * exception is stored in m_failure and rethrown after the loop. Body bytes go to a Sink, which
 * getBytes collects into one buffer. Each object runs one transfer at a time, and cancel sets a
 * flag that the loop and the callbacks check.
 */
#include "platform/Clock.h"
#include "platform/ErrorNumbers.h"
#include "platform/Transfer.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

namespace fp::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait for network activity may last before window events are processed again.
constexpr int kStepMilliseconds = 20;

// libcurl's global setup runs on the first call only; callers that arrive meanwhile wait for it.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Builds an error from a transfer error number and its fixed text. An unlisted number keeps the
// "aborted" text. Example: TransferTimedOut with detail "x" gives "Request timed out (x)".
RuntimeError transferFailure(std::int32_t number, const QString& detail = {}) {
    static const char* const texts[] = {"URL is malformed", "Unable to connect to remote host",
                                        "Connection is aborted", "Request timed out",
                                        "Still executing last request"};
    const char* text = "Connection is aborted";
    switch (number) {
    case TransferUrlMalformed:
        text = texts[0];
        break;
    case TransferCannotConnect:
        text = texts[1];
        break;
    case TransferAborted:
        text = texts[2];
        break;
    case TransferTimedOut:
        text = texts[3];
        break;
    case TransferBusy:
        text = texts[4];
        break;
    }
    QString description = QString::fromLatin1(text);
    if (!detail.isEmpty())
        description += QStringLiteral(" (") + detail + QLatin1Char(')');
    return RuntimeError(number, description);
}

// A size in the unit that shows it best: "64 MiB", "1000 bytes".
QString sizeText(qint64 bytes) {
    // Whole mebibytes only: 67108864 gives "64 MiB", while 1572864 is not a whole MiB and gives
    // "1572864 bytes".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 bytes").arg(bytes);
}

RuntimeError tooLarge(qint64 maxBytes) {
    return transferFailure(
        TransferAborted,
        QStringLiteral("the reply is larger than the %1 allowed for it").arg(sizeText(maxBytes)));
}

// Sorts libcurl codes into four transfer errors. The message is libcurl's error buffer, used when
// libcurl wrote into it.
RuntimeError failureFor(CURLcode code, const char* message) {
    const QString detail = QString::fromUtf8(*message ? message : curl_easy_strerror(code));
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return transferFailure(TransferUrlMalformed, detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return transferFailure(TransferCannotConnect, detail);
    case CURLE_OPERATION_TIMEDOUT:
        return transferFailure(TransferTimedOut, detail);
    default:
        return transferFailure(TransferAborted, detail);
    }
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// libcurl's callbacks raise the states; the loop between its steps processes window events.
class CurlTransfer final : public ITransfer {
public:
    CurlTransfer() { initialiseCurlOnce(); }

    void setStateHandler(StateHandler handler) override { m_handler = std::move(handler); }
    // At least 1 ms. The value bounds connecting, sets the low-speed window and drives the stall
    // check in perform.
    void setTimeout(int milliseconds) override { m_timeout = std::max(milliseconds, 1); }

    void setCertificateAuthorities(const QString& pemFile) override {
        // Stored as local 8-bit bytes; configure hands it to libcurl for each transfer.
        m_certificateAuthorities = pemFile.toLocal8Bit();
    }

    QByteArray getBytes(const QString& url, const TransferLimits& limits) override {
        QByteArray body;
        run(url, limits, [&body](const char* data, std::size_t size) {
            body.append(data, static_cast<qsizetype>(size));
        });
        return body;
    }

    QString getText(const QString& url, const TransferLimits& limits) override {
        // Decoded as UTF-8, whatever character set the server declares.
        return QString::fromUtf8(getBytes(url, limits));
    }

    void getStreamed(const QString& url, const TransferLimits& limits, const Sink& sink) override {
        run(url, limits, sink);
    }

    // Does nothing while idle, so a cancel made before a transfer does not abort the next one.
    void cancel() override { m_cancelled = m_running; }
    bool busy() const override { return m_running; }

private:
    // Marks the object busy for one transfer, whichever way it ends.
    class Running {
    public:
        // Resets all per-transfer state, so nothing from an earlier transfer, such as a kept
        // failure or an error text, reaches this one.
        explicit Running(CurlTransfer& owner) : m_owner(owner) {
            m_owner.m_running = true;
            m_owner.m_cancelled = false;
            m_owner.m_failure = nullptr;
            m_owner.m_reached = StateNone;
            m_owner.m_received = 0;
            m_owner.m_errorText[0] = '\0';
            m_owner.m_lastProgress = SteadyClock::now();
        }
        ~Running() { m_owner.m_running = false; }

    private:
        CurlTransfer& m_owner;
    };

    void run(const QString& url, const TransferLimits& limits, const Sink& sink) {
        // A call made while another transfer runs is refused before any state is touched.
        if (m_running)
            throw transferFailure(TransferBusy);
        Running running(*this);
        // Points at the caller's sink, which lives only as long as this call.
        m_sink = &sink;
        m_limits = limits;
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!easy || !multi)
            throw err::error(err::OutOfMemory);
        // libcurl copies string options, so the temporary UTF-8 URL may go after this call.
        configure(easy.get(), url.toUtf8(), limits);
        try {
            raise(StateResolvingHost);
            // Setting m_reached here means the callbacks' advanceTo raises only the states that
            // come after this one.
            m_reached = StateResolvingHost;
            curl_multi_add_handle(multi.get(), easy.get());
            const CURLcode result = perform(multi.get(), easy.get());
            curl_multi_remove_handle(multi.get(), easy.get());
            // A failure kept from a callback comes first and a cancel second. A callback that
            // stopped libcurl makes libcurl report its own abort code, which would hide the real
            // cause.
            if (m_failure)
                std::rethrow_exception(m_failure);
            if (m_cancelled)
                throw transferFailure(TransferAborted, QStringLiteral("cancelled"));
            if (result != CURLE_OK)
                throw failureOf(easy.get(), result);
        } catch (...) {
            curl_multi_remove_handle(multi.get(), easy.get());
            raiseQuietly(StateError);
            throw;
        }
        raise(StateResponseCompleted);
        raise(StateDisconnecting);
        // Disconnected is raised only after the easy handle has been freed.
        easy.reset();
        raise(StateDisconnected);
    }

    void configure(CURL* easy, const QByteArray& url, const TransferLimits& limits) {
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // What came over https is not taken from plain http after a redirect.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(url) ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // Up to five redirects; more end in libcurl's redirect error, which is reported as
        // aborted.
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Every transfer opens its own connection, so each one reports the whole sequence.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        // Loopback hosts skip any proxy libcurl would otherwise use.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        // m_timeout bounds connecting, while the caller's deadline bounds the whole transfer.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeout));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadlineMilliseconds));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kMinimumBytesPerSecond);
        // The low-speed window is m_timeout rounded up to whole seconds and at least 1: 2500 ms
        // gives 3 s, and 300 ms gives 1 s.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::max(1, (m_timeout + 999) / 1000)));
        // A declared length above maxBytes is refused by libcurl up front. Bodies without a length
        // are caught in onBody.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
        if (!m_certificateAuthorities.isEmpty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_certificateAuthorities.constData());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Fleetpath");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        // The socket and prerequest callbacks exist so that Connecting and Requesting can be
        // raised at the moment libcurl reaches them.
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::onOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::onPrerequest);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    }

    static bool isHttps(const QByteArray& url) { return url.toLower().startsWith("https:"); }

    // The failure that ended a transfer, in the words of what was exceeded where it was a
    // limit.
    RuntimeError failureOf(CURL* easy, CURLcode code) const {
        if (code == CURLE_FILESIZE_EXCEEDED)
            return tooLarge(m_limits.maxBytes);
        // A response came, so the address refused is the one it sent the transfer on to.
        char* target = nullptr;
        // Only when a response had begun, so CURLE_UNSUPPORTED_PROTOCOL for the caller's own URL
        // still falls through to TransferUrlMalformed.
        if (code == CURLE_UNSUPPORTED_PROTOCOL && m_reached >= StateReceivingResponse &&
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &target) == CURLE_OK && target)
            return transferFailure(
                TransferAborted,
                QByteArray(target).toLower().startsWith("http:")
                    ? QStringLiteral("the server sent it on to plain http, which is refused "
                                     "after https")
                    : QStringLiteral("the server sent it on to an address that is not http"));
        return failureFor(code, m_errorText);
    }

    // Drives the transfer in steps; between them the window processes its events.
    CURLcode perform(CURLM* multi, CURL* easy) {
        int running = 1;
        // A first step before the loop lets a transfer that is already finished skip polling
        // altogether.
        curl_multi_perform(multi, &running);
        while (running && !m_cancelled && !m_failure) {
            int ready = 0;
            // Waits at most kStepMilliseconds, so window events are processed at least that often.
            curl_multi_poll(multi, nullptr, 0, kStepMilliseconds, &ready);
            curl_multi_perform(multi, &running);
            // Checked after every step, because no callback marks the moment the request has gone
            // out.
            noteRequestSent(easy);
            clock().waitForEvents(0);
            // Stall check: every raise and every header or body callback resets m_lastProgress.
            // With m_timeout 3000, three seconds without progress throws TransferTimedOut, and run
            // turns that into StateError.
            if (SteadyClock::now() - m_lastProgress > std::chrono::milliseconds(m_timeout))
                throw transferFailure(TransferTimedOut);
        }
        // Returns the result of the first DONE message. With none, for example after a cancel, it
        // returns CURLE_OK, and run's checks of the flags decide instead.
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE)
                return message->data.result;
        return CURLE_OK;
    }

    void noteRequestSent(CURL* easy) {
        // Only while requesting: a REQUEST_SIZE above 0 means libcurl has issued the request
        // bytes.
        if (m_reached != StateRequesting)
            return;
        long requestSize = 0;
        if (curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize) == CURLE_OK &&
            requestSize > 0)
            advanceTo(StateRequestSent);
    }

    // Raises every state of the way from the last one reached up to `state`, in order.
    void advanceTo(std::int16_t state) {
        // From Connecting up to ResponseReceived, every state in between is raised in turn. A
        // target at or below m_reached raises nothing.
        while (m_reached < state) {
            ++m_reached;
            raise(m_reached);
        }
    }

    void raise(std::int16_t state) {
        // Every raise counts as progress for the stall check in perform.
        m_lastProgress = SteadyClock::now();
        if (m_handler)
            m_handler(state);
    }

    // Used on the failure path, where an exception from the handler must not replace the one being
    // rethrown.
    void raiseQuietly(std::int16_t state) noexcept {
        try {
            raise(state);
        } catch (...) {
        }
    }

    // Runs a step inside a libcurl callback: a failure is kept and stops the transfer, since
    // no exception may cross libcurl.
    template <class Step> bool guarded(Step&& step) noexcept {
        try {
            step();
            // Also returns false after a cancel, including one made from within the handler, so
            // libcurl stops at its next callback.
            return !m_cancelled;
        } catch (...) {
            // libcurl is told to abort through the return value, and run rethrows this failure
            // once perform returns.
            m_failure = std::current_exception();
            return false;
        }
    }

    // Opening the socket here raises Connecting just as libcurl starts to connect. Returning
    // CURL_SOCKET_BAD makes the connect fail.
    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        if (!transfer->guarded([&] { transfer->advanceTo(StateConnecting); }))
            return CURL_SOCKET_BAD;
        // SOCK_CLOEXEC keeps the socket from being inherited by processes started later.
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Called once the connection is up and just before the request is sent. ABORT ends the
    // transfer.
    static int onPrerequest(void* self, char*, char*, int, int) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        return transfer->guarded([&] { transfer->advanceTo(StateRequesting); })
                   ? CURL_PREREQFUNC_OK
                   : CURL_PREREQFUNC_ABORT;
    }

    // Returning anything other than size makes libcurl abort the transfer, which is why 0 is
    // returned on failure or cancel.
    static std::size_t onHeader(char* data, std::size_t, std::size_t size, void* self) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const bool ok = transfer->guarded([&] {
            const QByteArray line = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
            // A status line starts a response; the blank line below ends its headers.
            if (line.startsWith("HTTP/")) {
                // A further response (after a redirect or an interim reply) starts anew.
                if (transfer->m_reached >= StateResponseReceived)
                    transfer->m_reached = StateRequestSent;
                transfer->advanceTo(StateReceivingResponse);
            } else if (line == "\r\n" || line == "\n") {
                transfer->advanceTo(StateResponseReceived);
            }
            transfer->m_lastProgress = SteadyClock::now();
        });
        return ok ? size : 0;
    }

    // Body data means the headers have ended, so ResponseReceived is raised here if it was not
    // reached before.
    static std::size_t onBody(char* data, std::size_t, std::size_t size, void* self) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const bool ok = transfer->guarded([&] {
            transfer->advanceTo(StateResponseReceived);
            transfer->m_lastProgress = SteadyClock::now();
            // The count is added before the sink is called, so the chunk that crosses the limit
            // never reaches the sink. With a 1000-byte limit, chunks of 600 and 600 make 1200, and
            // only the first is passed on.
            transfer->m_received += static_cast<qint64>(size);
            // A reply that declared no length is stopped as soon as it passes the limit.
            if (transfer->m_received > transfer->m_limits.maxBytes)
                throw tooLarge(transfer->m_limits.maxBytes);
            (*transfer->m_sink)(data, size);
        });
        return ok ? size : 0;
    }

    StateHandler m_handler;
    int m_timeout = DefaultTimeoutMilliseconds;
    QByteArray m_certificateAuthorities;
    TransferLimits m_limits;
    qint64 m_received = 0;
    char m_errorText[CURL_ERROR_SIZE] = {};
    bool m_running = false;
    bool m_cancelled = false;
    // The last state reported in this transfer. advanceTo only moves it up, and onHeader moves it
    // back for a further response.
    std::int16_t m_reached = StateNone;
    const Sink* m_sink = nullptr;
    std::exception_ptr m_failure;
    // Time of the last progress, compared with m_timeout in perform.
    SteadyClock::time_point m_lastProgress;
};

} // namespace

std::unique_ptr<ITransfer> makeTransfer() {
    return std::make_unique<CurlTransfer>();
}

} // namespace fp::platform
