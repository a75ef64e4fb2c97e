#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The requests that the privileged hosts helper carries out for an ordinary user's program.
// They name operations on the hosts file and the other list beside it, never a path: the
// helper finds both itself. One request is a header line, "<OPERATION> <length>" and LF,
// followed by exactly that many bytes of payload; one reply is a line, "OK" or
// "ERROR <number> <description>".
namespace fp::sites::HostsRequest {

enum class Operation { Create, Append, Save, Restore };

struct Request {
    Operation operation = Operation::Create;
    QByteArray payload; // Append: address TAB host TAB comment; Save: the whole new content
};

// The largest payload taken: far beyond any real hosts file, small enough to hold in memory.
inline constexpr qsizetype kMaxPayload = 64 * 1024 * 1024;
// The longest header line: an operation name, a blank and a length.
inline constexpr qsizetype kMaxHeader = 32;

QByteArray encode(const Request& request);

struct Header {
    Operation operation;
    qsizetype length;
};
// Parses a header line (without its LF); a failure (error 5) names what is wrong with it.
Header parseHeader(QByteArrayView line);

// Checks a whole request before anything is written: a NUL byte anywhere, an Append that is
// not three fields, or a payload where none belongs is refused (error 5).
void validate(const Request& request);

// Carries out a validated request on the hosts file; failures throw fp::RuntimeError.
void execute(const Request& request);

// One line saying what a request changed, for the system log.
QString describe(const Request& request);

// The payload of an Append.
QByteArray appendPayload(const QString& address, const QString& host, const QString& comment);

QByteArray okReply();
QByteArray errorReply(std::int32_t number, const QString& description);
// The failure a reply line reports, or nothing for "OK"; a line that is neither is error 57.
struct Failure {
    std::int32_t number;
    QString description;
};
std::optional<Failure> parseReply(QByteArrayView line);

} // namespace fp::sites::HostsRequest
