/*
 * Probes IPv4 addresses for web service. Each request names a host and an address, and an Attempt
 * connects to that address under the host's name, first on the HTTPS port and then on the HTTP
 * port if HTTPS is refused. CurlProbe::run keeps up to maxInFlight Attempts on one libcurl multi
 * handle. It pulls requests from the Source as slots free up and hands each finished result to the
 * ResultHandler. Attempt turns libcurl's code, and for failed connects the OS error, into a
 * ProbeResult outcome. The loop ends when the Source gives nothing more and no Attempt is running,
 * or when the stop token is set, which also wakes a pending poll.
 */
#include "platform/ErrorNumbers.h"
#include "platform/Probe.h"
#include "platform/Resolver.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <list>
#include <mutex>

namespace fp::platform {

namespace {

using Outcome = ProbeResult::Outcome;

// libcurl's global setup runs on the first call only, whichever thread makes it. Callers that
// arrive meanwhile wait for it to finish.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These let unique_ptr release libcurl handles and lists with libcurl's own cleanup calls.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QByteArray dotted(const Ipv4Address& address) {
    return QByteArray::number(address[0]) + '.' + QByteArray::number(address[1]) + '.' +
           QByteArray::number(address[2]) + '.' + QByteArray::number(address[3]);
}

// Any other fields of the ProbeResult keep their defaults.
ProbeResult resultOf(Outcome outcome, const QString& detail) {
    ProbeResult result;
    result.outcome = outcome;
    result.detail = detail;
    return result;
}

// One connection of a probe: to the HTTPS port first, then, when that is refused, to the HTTP
// port. The connection goes to the address under test whatever DNS says about the host, while
// the URL keeps the host name for the certificate check.
class Attempt {
public:
    // The multi handle is borrowed, not owned. It must outlive the Attempt, because detach removes
    // the easy handle from it.
    Attempt(CURLM* multi, ProbeRequest request) : m_multi(multi), m_request(std::move(request)) {}
    // The easy handle leaves the multi handle before it is freed, so the multi handle is never
    // left with a freed handle.
    ~Attempt() { detach(); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    const ProbeRequest& request() const { return m_request; }
    bool plain() const { return m_plain; }

    void start(const ProbeOptions& options, bool plain) {
        detach();
        m_plain = plain;
        // Clearing the buffer lets result() fall back to curl_easy_strerror when this try writes
        // no message of its own.
        m_error[0] = '\0';
        const QByteArray host = m_request.host.toLatin1();
        const QByteArray port = QByteArray::number(plain ? options.httpPort : options.httpsPort);
        const QByteArray url = (plain ? "http://" : "https://") + host + ':' + port + '/';
        const QByteArray connectTo =
            host + ':' + port + ':' + dotted(m_request.address) + ':' + port;
        // The old list is released only here, after detach has already freed the handle that
        // referred to it.
        m_connectTo.reset(curl_slist_append(nullptr, connectTo.constData()));
        m_easy.reset(curl_easy_init());
        if (!m_connectTo || !m_easy)
            throw err::error(err::OutOfMemory);
        CURL* easy = m_easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, m_connectTo.get());
        // With CONNECT_ONLY the transfer ends once the connection is up, and for HTTPS once the
        // TLS handshake with its certificate check is done. No request is sent.
        curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
        // The probe is about this address itself: never through a proxy, never over a
        // connection or a TLS session of another probe.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        // IPv4 only, matching the dotted address in the connect-to entry.
        curl_easy_setopt(easy, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
        // Both the peer and the host-name checks are on, so a certificate that does not fit the
        // host ends in CURLE_PEER_FAILED_VERIFICATION.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // With a CA file set, that file alone is the trust store. CAPATH is cleared so that a
        // default directory is not consulted as well.
        if (!options.caFile.isEmpty()) {
            // libcurl copies string options, so the temporary name may go away after this call.
            curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(options.caFile).constData());
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The connect phase and the whole attempt share one limit. The constructor has raised it
        // to at least 1 ms, since 0 would mean the default or no limit to libcurl.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long{options.timeoutMilliseconds});
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long{options.timeoutMilliseconds});
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_error);
        // PRIVATE lets finishEnded get from a finished easy handle back to this Attempt. The
        // Attempt must therefore stay at one address, which std::list gives.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
            throw err::error(err::OutOfMemory);
    }

    // What the ended connection says about the address.
    ProbeResult result(CURLcode code) const {
        // libcurl's own message is preferred when the buffer holds one; otherwise the generic text
        // for the code is used.
        QString detail =
            QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(code)).trimmed();
        if (m_plain)
            detail.prepend(QStringLiteral("HTTPS refused; ")); // why the HTTP port was tried
        switch (code) {
        case CURLE_OK:
            // Success means the connection, and for HTTPS the certificate check as well, went
            // through.
            return m_plain ? resultOf(Outcome::ServedPlain,
                                      QStringLiteral("no HTTPS; the HTTP port accepts connections"))
                           : resultOf(Outcome::ServedOverTls,
                                      QStringLiteral("valid certificate for the host"));
        // A failed connect is split by the OS error, because only a refusal leads finishEnded to
        // try the HTTP port.
        case CURLE_COULDNT_CONNECT:
            return connectFailure(detail);
        case CURLE_OPERATION_TIMEDOUT:
            return resultOf(Outcome::TimedOut, detail);
        case CURLE_PEER_FAILED_VERIFICATION:
            return resultOf(Outcome::CertificateRejected, detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return resultOf(Outcome::TlsFailed, detail);
        default:
            return resultOf(Outcome::Failed, detail);
        }
    }

private:
    // CURLINFO_OS_ERRNO is the errno of the failed connect. A value of 0, or any value not listed,
    // gives Failed.
    ProbeResult connectFailure(const QString& detail) const {
        long osError = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &osError);
        switch (osError) {
        case ECONNREFUSED:
            return resultOf(Outcome::Refused, detail);
        case EHOSTUNREACH:
        case ENETUNREACH:
            return resultOf(Outcome::Unreachable, detail);
        case ETIMEDOUT:
            return resultOf(Outcome::TimedOut, detail);
        default:
            return resultOf(Outcome::Failed, detail);
        }
    }

    // The handle is removed from the multi handle before it is cleaned up. With no handle, only
    // the reset happens.
    void detach() {
        if (m_easy)
            curl_multi_remove_handle(m_multi, m_easy.get());
        m_easy.reset();
    }

    CURLM* m_multi;
    ProbeRequest m_request;
    // True while the current try targets the HTTP port. Only start sets it.
    bool m_plain = false;
    std::unique_ptr<curl_slist, ListDeleter> m_connectTo; // outlives the handle that uses it
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    char m_error[CURL_ERROR_SIZE] = {};
};

// Probes on one libcurl multi handle, driven from the calling thread.
class CurlProbe final : public IProbe {
public:
    // An unreadable CA file is refused once here, rather than failing every probe.
    explicit CurlProbe(const ProbeOptions& options) : m_options(options) {
        initialiseCurlOnce();
        m_options.timeoutMilliseconds = std::max(m_options.timeoutMilliseconds, 1);
        if (!m_options.caFile.isEmpty() && !QFileInfo(m_options.caFile).isReadable())
            throw RuntimeError(err::FileNotFound,
                               QStringLiteral("The certificate file cannot be read: ") +
                                   m_options.caFile);
    }

    // Each call builds its own multi handle, so nothing carries over between runs.
    void run(int maxInFlight, const Source& next, const ResultHandler& done,
             std::stop_token stop) override {
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!multi)
            throw err::error(err::OutOfMemory);
        // The stop callback wakes curl_multi_poll so a stop is seen at once rather than after
        // kMaxWaitMilliseconds. It is declared after multi, so it is unregistered before the
        // handle is freed.
        const std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
        // A maxInFlight below 1 is treated as 1.
        const std::size_t limit = static_cast<std::size_t>(std::max(maxInFlight, 1));
        std::list<Attempt> running; // destroyed before the multi handle
        while (!stop.stop_requested()) {
            startWhileRoom(multi.get(), running, limit, next, done);
            // Still empty after a refill means the Source gave nothing more and every probe has
            // been handed on.
            if (running.empty())
                break;
            int active = 0;
            // One step of every running handle. The count of active handles is not used, since
            // finishEnded finds the ended ones from libcurl's messages.
            curl_multi_perform(multi.get(), &active);
            // The loop polls only when nothing ended, so freed slots are refilled without waiting.
            if (!finishEnded(multi.get(), running, done))
                curl_multi_poll(multi.get(), nullptr, 0, kMaxWaitMilliseconds, nullptr);
        }
    }

private:
    // curl_multi_poll wakes earlier for its own time-outs, activity or a stop.
    static constexpr int kMaxWaitMilliseconds = 1000;

    // Pulls requests until the limit is in flight or the Source returns empty. A refused host
    // takes no slot, so the loop goes on pulling.
    void startWhileRoom(CURLM* multi, std::list<Attempt>& running, std::size_t limit,
                        const Source& next, const ResultHandler& done) {
        while (running.size() < limit) {
            std::optional<ProbeRequest> request = next();
            if (!request)
                return;
            if (!isDnsHostName(request->host)) {
                // The host goes into a URL: anything but a plain name could change its meaning.
                done(*request, resultOf(Outcome::Failed, QStringLiteral("not a host name")));
                continue;
            }
            // The Attempt is placed in the list before start, because start stores its address in
            // the handle.
            running.emplace_back(multi, std::move(*request));
            running.back().start(m_options, false);
        }
    }

    // Hands on the probes that ended; an HTTPS port that refuses is followed by the HTTP port.
    // True when any ended.
    bool finishEnded(CURLM* multi, std::list<Attempt>& running, const ResultHandler& done) {
        bool ended = false;
        int queued = 0;
        // Every queued message is read in one pass; the remaining count is not needed.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            ended = true;
            Attempt* attempt = nullptr;
            // Gets back the Attempt that start stored with CURLOPT_PRIVATE.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &attempt);
            const ProbeResult result = attempt->result(message->data.result);
            // A refusal on the HTTPS port restarts the same Attempt on the HTTP port, and it stays
            // in running. A refusal on the HTTP port is final.
            if (result.outcome == Outcome::Refused && !attempt->plain()) {
                attempt->start(m_options, true);
                continue;
            }
            // The request is copied because remove_if destroys the Attempt that holds it, and
            // destroying it also detaches its handle.
            const ProbeRequest request = attempt->request();
            running.remove_if([attempt](const Attempt& a) { return &a == attempt; });
            done(request, result);
        }
        return ended;
    }

    ProbeOptions m_options;
};

} // namespace

// Throws from the CurlProbe constructor when a CA file is set but cannot be read.
std::unique_ptr<IProbe> makeProbe(const ProbeOptions& options) {
    return std::make_unique<CurlProbe>(options);
}

} // namespace fp::platform
