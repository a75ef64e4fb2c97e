#include "hostshelper/Session.h"

#include "hostshelper/MachineLines.h"
#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/LogText.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "platform/WriteLock.h"
#include "sites/HostsFile.h"
#include "sites/HostsRequest.h"
#include "sites/SiteEntry.h"

#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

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

// The content of a save as it arrives, refused at its first NUL byte, and at its end when it
// lacks one of the machine's own lines: either before it takes the file's place.
class SaveContent final : public platform::replacement::Source {
public:
    SaveContent(Payload& payload, MachineLines& kept) : m_payload(payload), m_kept(kept) {}
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype got = m_payload.read(buffer, capacity);
        if (std::memchr(buffer, '\0', static_cast<size_t>(got)))
            refuse(QStringLiteral("NUL byte"));
        m_size += got;
        if (got > 0)
            m_kept.feedNew(QByteArrayView(buffer, got));
        else if (!std::exchange(m_ended, true))
            m_kept.finishNew();
        return got;
    }
    qsizetype size() const { return m_size; }

private:
    Payload& m_payload;
    MachineLines& m_kept;
    qsizetype m_size = 0;
    bool m_ended = false;
};

// An entry's fields as they arrive: split at the first two TABs, since a comment may hold TABs.
struct EntryBytes {
    QByteArrayView address;
    QByteArrayView host;
    QByteArrayView comment;
};

std::optional<EntryBytes> fieldsOf(QByteArrayView entry) {
    const qsizetype first = entry.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : entry.sliced(first + 1).indexOf('\t');
    if (second < 0)
        return std::nullopt;
    return EntryBytes{entry.first(first), entry.sliced(first + 1, second),
                      entry.sliced(first + 1 + second + 1)};
}

// The longest name the name service takes.
constexpr qsizetype kMaxHostName = 253;

bool isHostNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// A name as the program pins it: looked up (international names in their ASCII form), so
// letters, digits, "-", "." and "_" only; a blank or a line break would add a name of its own.
bool isHostName(QByteArrayView host) {
    return !host.isEmpty() && host.size() <= kMaxHostName &&
           std::all_of(host.begin(), host.end(), isHostNameCharacter);
}

// The program's comments may hold TABs (only the first two TABs split a line), never another
// control character: CR, LF and NUL it makes blanks.
bool isCommentText(const QString& comment) {
    return std::none_of(comment.begin(), comment.end(), [](QChar c) {
        return c != QLatin1Char('\t') && c.category() == QChar::Other_Control;
    });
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
        const EntryBytes fields = *fieldsOf(entry);
        const QString address = QString::fromLatin1(fields.address);
        const QString host = QString::fromLatin1(fields.host);
        HostsFile::append(address, host, QString::fromUtf8(fields.comment));
        return QStringLiteral("pinned %1 to %2")
            .arg(platform::logField(host), platform::logField(address));
    }
    case Operation::Save: {
        const request::Expected expected = request::parseExpected(expectedLine(payload));
        // The machine's lines are read in the same locked span as the write they guard.
        const platform::HostsWriteLock lock;
        const platform::files::Target target = platform::files::privilegedTarget(HostsFile::path());
        // The machine's lines as the file holds them once an interrupted write is put right.
        platform::replacement::recover(target);
        MachineLines kept(QSysInfo::machineHostName());
        kept.readCurrent(target);
        SaveContent content(payload, kept);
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
    if (!entry.isValidUtf8())
        refuse(QStringLiteral("an entry is UTF-8 text"));
    const std::optional<EntryBytes> fields = fieldsOf(entry);
    if (!fields)
        refuse(QStringLiteral("an entry is address, host and comment"));
    if (!sites::parseDottedAddress(fields->address))
        refuse(QStringLiteral("the address is no dotted IPv4 address"));
    if (!isHostName(fields->host))
        refuse(QStringLiteral("the host is no host name"));
    if (!isCommentText(QString::fromUtf8(fields->comment)))
        refuse(QStringLiteral("the comment holds a control character"));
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
            outlet.log(QStringLiteral("user %1 %2").arg(platform::logField(user), done));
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
