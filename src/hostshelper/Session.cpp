#include "hostshelper/Session.h"

#include "platform/ErrorNumbers.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"

#include <cstring>
#include <optional>

namespace fp::hostshelper {

namespace {

namespace request = sites::HostsRequest;
namespace HostsFile = sites::HostsFile;
using request::Operation;

// The caller closed its end before a payload was whole.
struct CallerGone {};

[[noreturn]] void refuse(const QString& why) {
    throw RuntimeError(err::InvalidProcedureCall, QStringLiteral("Invalid request: ") + why);
}

// A header line of at most kMaxHeader bytes (a longer one is returned for parseHeader to
// refuse); nothing at the end of the input.
std::optional<QByteArray> readHeader(Input& input) {
    QByteArray line;
    char c = 0;
    while (input.read(&c, 1) == 1) {
        if (c == '\n')
            return line;
        line.append(c);
        if (line.size() > request::kMaxHeader)
            return line;
    }
    return std::nullopt;
}

// Exactly the payload's length of bytes, read piece by piece.
class Payload {
public:
    Payload(Input& input, qsizetype length) : m_input(input), m_left(length) {}

    // Up to `capacity` bytes of what is left of the payload; 0 once it is all read.
    qsizetype read(char* buffer, qsizetype capacity) {
        const qsizetype want = std::min(capacity, m_left);
        qsizetype done = 0;
        while (done < want) {
            const qsizetype got = m_input.read(buffer + done, want - done);
            if (got <= 0)
                throw CallerGone();
            done += got;
        }
        m_left -= done;
        return done;
    }
    // The whole payload, for the small ones.
    QByteArray readAll() {
        QByteArray bytes(m_left, Qt::Uninitialized);
        read(bytes.data(), bytes.size());
        return bytes;
    }
    // Reads and drops what is left, so that the next request starts in step.
    void skipRest() {
        char buffer[4096];
        while (m_left > 0)
            read(buffer, sizeof buffer);
    }

private:
    Input& m_input;
    qsizetype m_left;
};

// The content of a save as it arrives, refused at its first NUL byte.
class SaveContent final : public platform::replacement::Source {
public:
    explicit SaveContent(Payload& payload) : m_payload(payload) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype got = m_payload.read(buffer, capacity);
        if (std::memchr(buffer, '\0', static_cast<size_t>(got)))
            refuse(QStringLiteral("NUL byte"));
        m_size += got;
        return got;
    }
    qsizetype size() const { return m_size; }

private:
    Payload& m_payload;
    qsizetype m_size = 0;
};

struct EntryFields {
    QString address;
    QString host;
    QString comment;
};

// Address, host and comment: split at the first two TABs, since a comment may hold TABs.
std::optional<EntryFields> fieldsOf(QByteArrayView entry) {
    const qsizetype first = entry.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : entry.sliced(first + 1).indexOf('\t');
    if (second < 0)
        return std::nullopt;
    return EntryFields{QString::fromUtf8(entry.first(first)),
                       QString::fromUtf8(entry.sliced(first + 1, second)),
                       QString::fromUtf8(entry.sliced(first + 1 + second + 1))};
}

// The line of a save's expected content at the start of its payload, without its LF.
QByteArray expectedLine(Payload& payload) {
    QByteArray line;
    char c = 0;
    while (line.size() <= request::kMaxExpectedLine && payload.read(&c, 1) == 1) {
        if (c == '\n')
            return line;
        line.append(c);
    }
    refuse(QStringLiteral("no expected content"));
}

// Carries out one request whose header has been read; returns what it changed, for the log.
QString execute(Operation operation, Payload& payload) {
    switch (operation) {
    case Operation::Create:
        HostsFile::createIfMissing();
        return QStringLiteral("created the hosts file if it was missing");
    case Operation::Append: {
        const QByteArray entry = payload.readAll();
        validateEntry(entry);
        const EntryFields fields = *fieldsOf(entry);
        HostsFile::append(fields.address, fields.host, fields.comment);
        return QStringLiteral("pinned %1 to %2").arg(fields.host, fields.address);
    }
    case Operation::Save: {
        const request::Expected expected = request::parseExpected(expectedLine(payload));
        SaveContent content(payload);
        HostsFile::replaceWith(content, expected);
        return QStringLiteral("rewrote the hosts file (%1 bytes)").arg(content.size());
    }
    case Operation::Restore:
        HostsFile::restoreOtherList();
        return QStringLiteral("restored the other list over the hosts file");
    case Operation::Repair:
        HostsFile::repairInterruptedWrite();
        return QStringLiteral("put right what an interrupted write left beside the hosts file");
    }
    refuse(QStringLiteral("unknown operation"));
}

QByteArray failureReply() {
    const RuntimeError failure = err::currentFailure();
    return request::errorReply(failure.number(), failure.description());
}

} // namespace

void validateEntry(QByteArrayView entry) {
    if (entry.contains('\0'))
        refuse(QStringLiteral("NUL byte"));
    if (!fieldsOf(entry))
        refuse(QStringLiteral("an entry is address, host and comment"));
}

int serve(Input& input, const Outlet& outlet, const QString& user) {
    while (const std::optional<QByteArray> line = readHeader(input)) {
        request::Header header{};
        try {
            header = request::parseHeader(*line);
        } catch (...) {
            outlet.reply(failureReply());
            return 1;
        }
        Payload payload(input, header.length);
        try {
            const QString done = execute(header.operation, payload);
            outlet.log(QStringLiteral("user %1 %2").arg(user, done));
            outlet.reply(request::okReply());
        } catch (const CallerGone&) {
            return 0;
        } catch (const HostsFile::FileChanged&) {
            try {
                payload.skipRest();
            } catch (const CallerGone&) {
                return 0;
            }
            outlet.reply(request::changedReply());
        } catch (...) {
            const QByteArray reply = failureReply();
            try {
                payload.skipRest();
            } catch (const CallerGone&) {
                return 0;
            }
            outlet.reply(reply);
        }
    }
    return 0;
}

} // namespace fp::hostshelper
