/*
 * Looks up the IPv4 addresses of a list of host names with c-ares, polling the channel's sockets
 * itself. resolve() sets up a Batch that m_batch points at, then drive() alternates between
 * submitWhileRoom(), which sends queries up to the in-flight limit, and waitAndProcess(), during
 * which c-ares reports replies to onReply. Every result reaches the caller's handler through
 * answer(), once per host. onSocketState keeps m_sockets, the poll list, in step with the sockets
 * c-ares uses. A stop, the overall deadline or a handler exception ends every remaining host with
 * one shared answer.
 */
#include "platform/ErrorNumbers.h"
#include "platform/Resolver.h"

#include <QFile>

#include <ares.h>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace fp::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Outcome = DnsAnswer::Outcome;

// ares_library_init must run before any channel is made; call_once runs it exactly once even when
// resolvers are built on several threads.
void initialiseCaresOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

QString caresText(int status) {
    return QString::fromUtf8(ares_strerror(status));
}

DnsAnswer answerOf(Outcome outcome, const QString& detail) {
    DnsAnswer answer;
    answer.outcome = outcome;
    answer.detail = detail;
    return answer;
}

// The final A records of a reply; c-ares follows the CNAME chain inside the answer.
DnsAnswer answerFromReply(const unsigned char* reply, int length) {
    hostent* host = nullptr;
    // On success c-ares allocates host, which is freed below; the two null arguments skip the list
    // of TTLs.
    const int status = ares_parse_a_reply(reply, length, &host, nullptr, nullptr);
    if (status == ARES_ENODATA)
        return answerOf(Outcome::NoAnswer, QStringLiteral("no IPv4 address"));
    if (status != ARES_SUCCESS)
        return answerOf(Outcome::ServerFailure,
                        QStringLiteral("unreadable reply: ") + caresText(status));
    DnsAnswer answer = answerOf(Outcome::Addresses, {});
    // Each entry is a 4-byte address in network order; a repeated A record is kept once, so two
    // identical records give one address.
    for (char** entry = host->h_addr_list; entry && *entry; ++entry) {
        Ipv4Address address;
        std::memcpy(address.data(), *entry, address.size());
        if (!answer.addresses.contains(address))
            answer.addresses.append(address);
    }
    ares_free_hostent(host);
    // A reply that parses but lists no address counts as no answer rather than as success.
    if (answer.addresses.isEmpty())
        return answerOf(Outcome::NoAnswer, QStringLiteral("no IPv4 address"));
    return answer;
}

// Maps a failed query's status to the outcome shown to the caller; any status not listed becomes a
// server failure with c-ares' own text.
DnsAnswer answerFromStatus(int status) {
    switch (status) {
    case ARES_ENOTFOUND:
        return answerOf(Outcome::NoSuchHost, QStringLiteral("no such host"));
    case ARES_EBADNAME:
        return answerOf(Outcome::NoSuchHost, QStringLiteral("not a host name"));
    case ARES_ENODATA:
        return answerOf(Outcome::NoAnswer, QStringLiteral("no IPv4 address"));
    case ARES_ETIMEOUT:
        return answerOf(Outcome::TimedOut, QStringLiteral("no reply in time"));
    case ARES_ECANCELLED:
    case ARES_EDESTRUCTION:
        return answerOf(Outcome::Cancelled, QStringLiteral("stopped"));
    default:
        return answerOf(Outcome::ServerFailure, caresText(status));
    }
}

// Wakes the wait for replies when a stop is requested from another thread.
class WakeUp {
public:
    // A non-blocking eventfd: signal() adds 1 to its counter, which makes it readable and ends the
    // poll in waitAndProcess; nothing reads it back, and drive() then sees the stop at its next
    // check.
    WakeUp() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (m_fd < 0)
            throw err::fromErrno(errno);
    }
    ~WakeUp() { ::close(m_fd); }
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    int fd() const { return m_fd; }
    void signal() const {
        const std::uint64_t one = 1;
        // A failed write is ignored: drive() still sees the stop at its next check, at the latest
        // when the wait times out.
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
    }

private:
    int m_fd;
};

// c-ares on one channel: queries go out over its sockets, which this object polls itself.
class CaresResolver final : public IResolver {
public:
    // The system configuration is read first; explicit servers replace its list, and a list of
    // only the local stub is swapped for the stub's upstream file when that file exists.
    explicit CaresResolver(const ResolverOptions& options) : m_options(options) {
        initialiseCaresOnce();
        m_channel = openChannel(options.systemConfiguration);
        if (!options.servers.isEmpty()) {
            useServers(options.servers);
        } else if (asksOnlyTheLocalStub() && QFile::exists(options.stubUpstreamConfiguration)) {
            // The first channel is destroyed before the second is opened, so m_channel owns
            // exactly one.
            ares_destroy(m_channel);
            m_channel = openChannel(options.stubUpstreamConfiguration);
        }
    }
    ~CaresResolver() override { ares_destroy(m_channel); }
    CaresResolver(const CaresResolver&) = delete;
    CaresResolver& operator=(const CaresResolver&) = delete;

    void resolve(const QStringList& hosts, int maxInFlight, const AnswerHandler& done,
                 std::stop_token stop) override {
        // The callback runs on the stopping thread and only touches the eventfd; if a stop was
        // already requested it runs at once here.
        WakeUp wakeUp;
        const std::stop_callback onStop(stop, [&wakeUp] { wakeUp.signal(); });
        // At least one query is allowed in flight, so a limit of 0 or below still makes progress.
        Batch batch(hosts, done, std::max(maxInFlight, 1));
        // onReply and answer() reach the batch only through m_batch, so it is set before any query
        // is sent and cleared before the Batch is destroyed.
        m_batch = &batch;
        try {
            drive(wakeUp, stop);
        } catch (...) {
            m_batch = nullptr;
            // With m_batch cleared, the cancel callbacks for open queries return at once instead
            // of touching the Batch that is about to go.
            ares_cancel(m_channel);
            throw;
        }
        m_batch = nullptr;
        // A handler's exception is thrown only here, after every host was marked answered and no
        // callback can still run.
        if (batch.failure)
            std::rethrow_exception(batch.failure);
    }

    // Lists the channel's servers as address:port joined by commas; IPv6 addresses are bracketed
    // and a port of 0 is shown as 53.
    QString servers() const override {
        ares_addr_port_node* list = nullptr;
        if (ares_get_servers_ports(m_channel, &list) != ARES_SUCCESS)
            return {};
        QStringList texts;
        for (const ares_addr_port_node* node = list; node; node = node->next) {
            char address[INET6_ADDRSTRLEN] = {};
            ares_inet_ntop(node->family, &node->addr, address, sizeof address);
            const QString text = QString::fromLatin1(address);
            texts.append(
                (node->family == AF_INET6 ? QLatin1Char('[') + text + QLatin1Char(']') : text) +
                QLatin1Char(':') + QString::number(node->udp_port ? node->udp_port : 53));
        }
        ares_free_data(list);
        return texts.join(QLatin1Char(','));
    }

private:
    // One query's link back to its host, handed to c-ares.
    struct Query {
        CaresResolver* resolver;
        // Position in hosts; also the index into answeredHost and the first argument given to the
        // handler.
        qsizetype index;
    };

    // The state of one resolve() call.
    struct Batch {
        Batch(const QStringList& names, const AnswerHandler& handler, int limit)
            : hosts(names), done(handler), maxInFlight(limit),
              answeredHost(static_cast<std::size_t>(names.size()), false) {
            // The queries' addresses go to c-ares, so the vector never grows past this.
            queries.reserve(static_cast<std::size_t>(names.size()));
        }
        // Both references point at resolve()'s arguments, which outlive the Batch because it lives
        // only inside that call.
        const QStringList& hosts;
        const AnswerHandler& done;
        const int maxInFlight;
        // Guards against answering a host twice, as when endOpenQueries and a cancel callback
        // reach the same index.
        std::vector<bool> answeredHost;
        std::vector<Query> queries;
        // First host not yet submitted; answered counts the hosts given an answer, and drive()
        // stops once it reaches hosts.size().
        qsizetype next = 0;
        qsizetype answered = 0;
        // Raised before each ares_query and lowered in onReply; submitWhileRoom keeps it below
        // maxInFlight.
        int inFlight = 0;
        // The answer given to the queries that end because the batch ends early.
        std::optional<DnsAnswer> endedEarly;
        // The first exception from the handler; once set no further handler calls are made.
        std::exception_ptr failure;
    };

    // A channel with the system's settings read from `configuration`, our time-outs, and our
    // own watch over its sockets.
    ares_channel openChannel(const QString& configuration) {
        const QByteArray path = QFile::encodeName(configuration);
        ares_options settings{};
        // Both are clamped to at least 1; with ARES_OPT_TIMEOUTMS the timeout is per attempt, in
        // milliseconds.
        settings.timeout = std::max(m_options.attemptTimeoutMilliseconds, 1);
        settings.tries = std::max(m_options.attempts, 1);
        // c-ares calls onSocketState with this object each time it wants a socket watched for
        // reading, for writing, or no longer.
        settings.sock_state_cb = &CaresResolver::onSocketState;
        settings.sock_state_cb_data = this;
        settings.resolvconf_path = const_cast<char*>(path.constData());
        ares_channel channel = nullptr;
        const int status = ares_init_options(&channel, &settings,
                                             ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES |
                                                 ARES_OPT_SOCK_STATE_CB | ARES_OPT_RESOLVCONF);
        // Out of memory is told apart; every other start-up failure is reported as the device
        // being unavailable.
        if (status != ARES_SUCCESS)
            throw RuntimeError(status == ARES_ENOMEM ? err::OutOfMemory : err::DeviceUnavailable,
                               QStringLiteral("The DNS resolver cannot start: ") +
                                   caresText(status));
        return channel;
    }

    // systemd-resolved's stub listener answers from the hosts file as well as from DNS.
    bool asksOnlyTheLocalStub() const {
        ares_addr_port_node* list = nullptr;
        if (ares_get_servers_ports(m_channel, &list) != ARES_SUCCESS)
            return false;
        static const in_addr stub{htonl(0x7F000035)}; // 127.0.0.53
        // True only for a list of exactly one IPv4 server at the stub address, on any port; a list
        // that cannot be read counts as false.
        const bool onlyStub = list && !list->next && list->family == AF_INET &&
                              list->addr.addr4.s_addr == stub.s_addr;
        ares_free_data(list);
        return onlyStub;
    }

    void useServers(const QString& servers) {
        // On a bad list the channel is destroyed before throwing, because a constructor that
        // throws never runs the destructor.
        const int status = ares_set_servers_ports_csv(m_channel, servers.toUtf8().constData());
        if (status == ARES_SUCCESS)
            return;
        ares_destroy(m_channel);
        throw RuntimeError(err::InvalidProcedureCall,
                           QStringLiteral("The DNS server setting \"") + servers +
                               QStringLiteral("\" cannot be used: ") + caresText(status));
    }

    // Sends queries and takes their replies until every host has its answer, the overall time
    // runs out, a stop is requested or the caller's handler fails.
    void drive(const WakeUp& wakeUp, const std::stop_token& stop) {
        // One deadline for the whole batch, apart from c-ares' per-attempt timeouts and retries.
        const auto deadline =
            SteadyClock::now() + std::chrono::milliseconds(m_options.overallTimeoutMilliseconds);
        submitWhileRoom();
        while (m_batch->answered < m_batch->hosts.size()) {
            // Checked before each wait, so a stop or a handler failure ends the batch even while
            // replies keep arriving.
            if (m_batch->failure || stop.stop_requested())
                return endOpenQueries(answerOf(Outcome::Cancelled, QStringLiteral("stopped")));
            const auto left = deadline - SteadyClock::now();
            if (left <= SteadyClock::duration::zero())
                return endOpenQueries(
                    answerOf(Outcome::TimedOut, QStringLiteral("the look-ups ran out of time")));
            // Rounded up so a wait is never zero: 2.3 ms left waits 3 ms.
            waitAndProcess(wakeUp, std::chrono::ceil<std::chrono::milliseconds>(left).count());
            // Replies handled in the wait free slots, which are refilled here.
            submitWhileRoom();
        }
    }

    void submitWhileRoom() {
        Batch& batch = *m_batch;
        while (batch.inFlight < batch.maxInFlight && batch.next < batch.hosts.size() &&
               !batch.failure) {
            const qsizetype index = batch.next++;
            const QString& host = batch.hosts.at(index);
            // A host that is not a DNS name is answered at once without taking a slot, and the
            // loop moves on to the next host.
            if (!isDnsHostName(host)) {
                answer(index, answerOf(Outcome::NoSuchHost, QStringLiteral("not a host name")));
                continue;
            }
            ++batch.inFlight;
            // The reserve made in Batch means push_back never reallocates, so the pointers already
            // given to c-ares stay valid.
            batch.queries.push_back({this, index});
            ares_query(m_channel, host.toLatin1().constData(), ns_c_in, ns_t_a,
                       &CaresResolver::onReply, &batch.queries.back());
        }
    }

    // Waits for replies, time-outs or a stop, and lets c-ares read what arrived.
    void waitAndProcess(const WakeUp& wakeUp, long long maxMilliseconds) {
        timeval most{};
        most.tv_sec = static_cast<time_t>(maxMilliseconds / 1000);
        most.tv_usec = static_cast<suseconds_t>(maxMilliseconds % 1000 * 1000);
        timeval wait{};
        // Gives the sooner of `most` and the channel's next retry time: 2500 ms left with a retry
        // due in 300 ms gives 300 ms.
        const timeval* until = ares_timeout(m_channel, &most, &wait);
        // Microseconds are rounded up, 1500 µs to 2 ms, so poll does not wake just before the
        // time-out and loop again.
        const int timeout = static_cast<int>(until->tv_sec * 1000 + (until->tv_usec + 999) / 1000);

        // A copy, because ares_process_fd calls onSocketState, which can change m_sockets while
        // this list is walked.
        std::vector<pollfd> watched = m_sockets;
        watched.push_back({wakeUp.fd(), POLLIN, 0});
        // EINTR counts as an early wake; drive() checks the stop and the deadline again.
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            throw err::fromErrno(errno);
        // The eventfd is taken off so it never reaches ares_process_fd.
        watched.pop_back();
        for (const pollfd& socket : watched) {
            if (!socket.revents)
                continue;
            // Errors and hang-ups are passed on as readable so c-ares reads the socket and meets
            // the failure itself.
            const bool readable = socket.revents & (POLLIN | POLLERR | POLLHUP);
            const bool writable = socket.revents & POLLOUT;
            ares_process_fd(m_channel, readable ? socket.fd : ARES_SOCKET_BAD,
                            writable ? socket.fd : ARES_SOCKET_BAD);
        }
        // Time-outs and retries.
        ares_process_fd(m_channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
    }

    // Ends the queries still open, and those not sent, with the same answer.
    void endOpenQueries(const DnsAnswer& ending) {
        Batch& batch = *m_batch;
        // Set before ares_cancel so onReply gives the cancelled queries this answer rather than
        // the generic one from their status.
        batch.endedEarly = ending;
        ares_cancel(m_channel);
        // Hosts never sent, or skipped after a failure, get the same answer; answer() passes over
        // those already answered.
        for (qsizetype index = 0; index < batch.hosts.size(); ++index)
            if (!batch.answeredHost[static_cast<std::size_t>(index)])
                answer(index, ending);
    }

    // Marks and counts the host even after a handler failure, so drive()'s loop can still finish;
    // the handler itself is not called again.
    void answer(qsizetype index, const DnsAnswer& result) {
        Batch& batch = *m_batch;
        if (batch.answeredHost[static_cast<std::size_t>(index)])
            return;
        batch.answeredHost[static_cast<std::size_t>(index)] = true;
        ++batch.answered;
        if (batch.failure)
            return;
        try {
            batch.done(index, result);
        } catch (...) {
            // No exception may cross c-ares; resolve() throws it once the channel is quiet.
            batch.failure = std::current_exception();
        }
    }

    // Called by c-ares once per query with the Query given to ares_query; on ARES_SUCCESS reply
    // holds the raw DNS message.
    static void onReply(void* argument, int status, int, unsigned char* reply, int length) {
        const Query& query = *static_cast<Query*>(argument);
        CaresResolver& self = *query.resolver;
        if (!self.m_batch)
            return; // the channel is being destroyed
        Batch& batch = *self.m_batch;
        --batch.inFlight;
        // Only a cancel made by endOpenQueries has endedEarly set; every other status goes through
        // the usual mapping.
        if (status == ARES_ECANCELLED && batch.endedEarly)
            self.answer(query.index, *batch.endedEarly);
        else
            self.answer(query.index, status == ARES_SUCCESS ? answerFromReply(reply, length)
                                                            : answerFromStatus(status));
    }

    // No events removes the socket from the list, a known socket gets its events replaced, and a
    // new one is added.
    static void onSocketState(void* data, ares_socket_t socket, int readable, int writable) {
        auto& sockets = static_cast<CaresResolver*>(data)->m_sockets;
        const auto found = std::find_if(sockets.begin(), sockets.end(),
                                        [socket](const pollfd& p) { return p.fd == socket; });
        const short events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
        if (!events) {
            if (found != sockets.end())
                sockets.erase(found);
        } else if (found != sockets.end()) {
            found->events = events;
        } else {
            sockets.push_back({socket, events, 0});
        }
    }

    ResolverOptions m_options;
    ares_channel m_channel = nullptr;
    // Built only by onSocketState; its revents stay zero, since waitAndProcess polls a copy.
    std::vector<pollfd> m_sockets;
    // Non-null only while resolve() runs.
    Batch* m_batch = nullptr;
};

} // namespace

// Each call builds a separate resolver with its own channel.
std::unique_ptr<IResolver> makeResolver(const ResolverOptions& options) {
    return std::make_unique<CaresResolver>(options);
}

} // namespace fp::platform
