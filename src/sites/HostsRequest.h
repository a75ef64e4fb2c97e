#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The messages between the program and the privileged hosts helper, which carries out writes of
// the system's hosts file for an ordinary user's program (src/hostshelper). A request names an
// operation on the hosts file or the other list beside it, never a path: the helper finds both
// itself. One request is a header line, "<OPERATION> <length>" and LF, followed by exactly
// that many bytes of payload; one reply is a line, "OK" or "ERROR <number> <description>".
namespace fp::sites::HostsRequest {

enum class Operation { Create, Append, Save, Restore, Repair };

struct Request {
    Operation operation = Operation::Create;
    QByteArray payload; // Append: address TAB host TAB comment; Save: the whole new content
};

// The largest content a Save takes: far beyond any real hosts file. The helper streams it, so
// its size costs the helper no memory.
inline constexpr qsizetype kMaxPayload = 64 * 1024 * 1024;
// The largest entry an Append takes: one line, which the helper holds whole.
inline constexpr qsizetype kMaxEntry = 1024 * 1024;
// The longest header line: an operation name, a blank and a length.
inline constexpr qsizetype kMaxHeader = 32;

// The request's bytes in the pieces they are sent in: the header line, then the payload (if
// any) as the request holds it, shared and not copied: a save's content is never held twice.
QByteArrayList encode(const Request& request);

struct Header {
    Operation operation;
    qsizetype length;
};
// Parses a header line (without its LF); a failure (error 5) names what is wrong with it: an
// unknown operation, a length that is no number or more than the operation takes, or a
// payload where none belongs.
Header parseHeader(QByteArrayView line);

// The payload of an Append: the fields as the entry will hold them (see formatSiteEntry).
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
