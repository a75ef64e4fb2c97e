// The privileged hosts helper. pkexec starts it as root for an ordinary user's Fleetpath, which
// then sends it requests on its standard input for the rest of the session. It works only on
// the system's hosts file and the other list beside it, takes no path from its caller, reads
// each request whole before acting on it, and ends when its caller goes away.

#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "sites/HostsRequest.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

using namespace fp;
namespace request = sites::HostsRequest;

// A header line of at most kMaxHeader bytes; nothing at the end of the input.
std::optional<QByteArray> readHeader() {
    QByteArray line;
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.append(static_cast<char>(c));
        if (line.size() > request::kMaxHeader)
            return line; // parseHeader refuses it
    }
}

// Exactly `length` bytes; nothing when the input ends first (the caller went away mid-way).
std::optional<QByteArray> readPayload(qsizetype length) {
    QByteArray payload(length, '\0');
    qsizetype done = 0;
    while (done < length) {
        const size_t got =
            std::fread(payload.data() + done, 1, static_cast<size_t>(length - done), stdin);
        if (got == 0)
            return std::nullopt;
        done += static_cast<qsizetype>(got);
    }
    return payload;
}

void reply(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void replyFailure() {
    const RuntimeError failure = err::currentFailure();
    reply(request::errorReply(failure.number(), failure.description()));
}

// Serves requests until the input ends; returns the exit status.
int serve() {
    const QString user = QString::number(platform::elevatingUserId());
    while (const std::optional<QByteArray> line = readHeader()) {
        request::Header header{};
        try {
            header = request::parseHeader(*line);
        } catch (...) {
            // After a malformed header the input cannot be trusted to be in step: stop.
            replyFailure();
            return 1;
        }
        const std::optional<QByteArray> payload = readPayload(header.length);
        if (!payload)
            return 0; // the caller went away in the middle of a request: nothing is done
        try {
            const request::Request asked{header.operation, *payload};
            request::execute(asked);
            platform::logSystemNotice(
                QStringLiteral("user %1 %2").arg(user, request::describe(asked)));
            reply(request::okReply());
        } catch (...) {
            replyFailure();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // pkexec gives the helper a clean environment; a sandbox root is honoured only when the
    // helper was started directly (by the tests), never on behalf of another user.
    if (platform::elevatingUserId() >= 0)
        qunsetenv("FLEETPATH_ROOT");
    QCoreApplication application(argc, argv);
    return serve();
}
