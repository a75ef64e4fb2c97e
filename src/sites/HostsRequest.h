#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include "platform/ContentDigest.h"
#include "platform/FileReader.h"

#include <cstdint>
#include <optional>
#include <utility>

// The messages between the program and the privileged hosts helper, which carries out writes of
// the system's hosts file for an ordinary user's program (src/hostshelper). A request names an
// operation on the hosts file or the other list beside it, never a path: the helper finds both
// itself. One request is a header line, "<OPERATION> <length>" and LF, followed by exactly
// that many bytes of payload; one reply is a line, "OK" or "ERROR <number> <description>".
namespace fp::sites::HostsRequest {

enum class Operation { Create, Append, Save, Restore, Repair };

// What the hosts file held when a save's new content was decided on: the helper writes the
// content only while the file still holds exactly this. The file's stamp then spares the
// helper a reading of the file where the sender's stamp could decide (see FileFingerprint).
struct Expected {
    Expected(qint64 size = -1, platform::ContentDigest::Value digest = {},
             platform::files::FileStamp stamp = {}, bool stampDecides = false)
        : size(size), digest(digest), stamp(stamp), stampDecides(stampDecides) {}

    qint64 size;
    platform::ContentDigest::Value digest;
    platform::files::FileStamp stamp;
    bool stampDecides;
};

struct Request {
    Request(Operation operation, QByteArray payload = {}, Expected expected = {})
        : operation(operation), payload(std::move(payload)), expected(expected) {}

    Operation operation;
    QByteArray payload; // Append: address TAB host TAB comment; Save: the whole new content
    Expected expected;  // Save: sent as a line of its own before the content
};

// The largest content a Save takes: far beyond any real hosts file. The helper streams it, so
// its size costs the helper no memory.
inline constexpr qsizetype kMaxPayload = 64 * 1024 * 1024;
// The largest entry an Append takes: one line, which the helper holds whole.
inline constexpr qsizetype kMaxEntry = 1024 * 1024;
// The longest header line: an operation name, a blank and a length.
inline constexpr qsizetype kMaxHeader = 32;
// The line of a save's expected content: its size, 32 hex digits of its digest, the file's
// stamp (device, inode, size, modified and changed times) and whether it decides, blank
// between, LF.
inline constexpr qsizetype kMaxExpectedLine = 256;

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

// The expected content at the start of a save's payload, from its line (without the LF); a
// line that is not one is error 5.
Expected parseExpected(QByteArrayView line);

// The payload of an Append: the fields as the entry will hold them (see formatSiteEntry).
QByteArray appendPayload(const QString& address, const QString& host, const QString& comment);

QByteArray okReply();
// The hosts file no longer held what a save expected: nothing was written.
QByteArray changedReply();
QByteArray errorReply(std::int32_t number, const QString& description);
// The failure a reply line reports, or nothing for "OK"; a line that is neither is error 57.
struct Failure {
    std::int32_t number;
    QString description;
    bool fileChanged = false; // the changed reply
};
std::optional<Failure> parseReply(QByteArrayView line);

} // namespace fp::sites::HostsRequest
