/*
 * Builds and reads the messages between the program and the hosts helper. encode turns a Request
 * into a header line, then for a save the expected-content line, then the payload. The helper side
 * reads them back with parseHeader and, for a save, parseExpected. Replies are made by okReply,
 * changedReply and errorReply and read back with parseReply. The kOperations table gives each
 * operation its wire name and payload limit, and both encode and parseHeader go through it.
 */
#include "sites/HostsRequest.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"
#include "sites/SiteEntry.h"

#include <algorithm>
#include <iterator>

namespace fp::sites::HostsRequest {

namespace {

// One row of the operation table; a maxPayload of 0 means the operation takes no payload at all.
struct OperationName {
    Operation operation;
    const char* name;
    qsizetype maxPayload;
};

// A save's limit adds kMaxExpectedLine because the header's length counts the expected line
// together with the new content.
constexpr OperationName kOperations[] = {
    {Operation::Create, "CREATE", 0},
    {Operation::Append, "APPEND", kMaxEntry},
    {Operation::Save, "SAVE", kMaxExpectedLine + kMaxPayload},
    {Operation::Restore, "RESTORE", 0},
    {Operation::Repair, "REPAIR", 0},
};

// An operation missing from the table falls back to the first entry.
const OperationName& entryOf(Operation operation) {
    for (const OperationName& entry : kOperations)
        if (entry.operation == operation)
            return entry;
    return kOperations[0];
}

// Every refusal is thrown as a RuntimeError with the InvalidProcedureCall number and the "Invalid
// request: " prefix.
[[noreturn]] void refuse(const QString& why) {
    throw RuntimeError(err::InvalidProcedureCall, QStringLiteral("Invalid request: ") + why);
}

// Eight fields, one blank between each, in the order parseExpected reads them. The digest is two
// zero-padded 16-digit hex halves, for example high 0xab gives "00000000000000ab", which makes the
// 32 digits parseExpected checks.
QByteArray expectedLine(const Expected& expected) {
    const auto hex = [](quint64 value) {
        return QByteArray::number(static_cast<qulonglong>(value), 16).rightJustified(16, '0');
    };
    const platform::files::FileStamp& stamp = expected.stamp;
    return QByteArrayList{QByteArray::number(expected.size),
                          hex(expected.digest.high) + hex(expected.digest.low),
                          QByteArray::number(stamp.device),
                          QByteArray::number(stamp.inode),
                          QByteArray::number(stamp.size),
                          QByteArray::number(stamp.modifiedNs),
                          QByteArray::number(stamp.changedNs),
                          expected.stampDecides ? "1" : "0"}
               .join(' ') +
           '\n';
}

} // namespace

QByteArrayList encode(const Request& request) {
    // Only a save carries the expected line. The header length is its size plus the payload's, so
    // a 100-byte line and 5000 bytes of content give "SAVE 5100".
    const QByteArray expected =
        request.operation == Operation::Save ? expectedLine(request.expected) : QByteArray();
    QByteArrayList pieces{QByteArray(entryOf(request.operation).name) + ' ' +
                          QByteArray::number(expected.size() + request.payload.size()) + '\n'};
    // Empty pieces are left out, so a Create is the header "CREATE 0" and LF alone.
    if (!expected.isEmpty())
        pieces.append(expected);
    if (!request.payload.isEmpty())
        pieces.append(request.payload);
    return pieces;
}

Expected parseExpected(QByteArrayView line) {
    // The line is split on each single blank, so two blanks in a row make an empty field, which
    // fails a field count or a number.
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    // The count and the digest's width are checked first, so first(16) and sliced(16) below stay
    // within the field.
    if (fields.size() != 8 || fields[1].size() != 32 || (fields[7] != "0" && fields[7] != "1"))
        refuse(QStringLiteral("bad expected content"));
    // One flag per number parsed: the digest takes two of them.
    bool ok[8] = {};
    Expected expected;
    expected.size = fields[0].toLongLong(&ok[0]);
    expected.digest.high = fields[1].first(16).toULongLong(&ok[1], 16);
    expected.digest.low = fields[1].sliced(16).toULongLong(&ok[2], 16);
    expected.stamp.device = fields[2].toULongLong(&ok[3]);
    expected.stamp.inode = fields[3].toULongLong(&ok[4]);
    expected.stamp.size = fields[4].toLongLong(&ok[5]);
    expected.stamp.modifiedNs = fields[5].toLongLong(&ok[6]);
    expected.stamp.changedNs = fields[6].toLongLong(&ok[7]);
    expected.stampDecides = fields[7] == "1";
    // A size of -1, the default of Expected, passes; anything below it is refused.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool field) { return field; }) ||
        expected.size < -1)
        refuse(QStringLiteral("bad expected content"));
    return expected;
}

Header parseHeader(QByteArrayView line) {
    // The header's length is checked before anything in it is parsed.
    if (line.size() > kMaxHeader)
        refuse(QStringLiteral("header too long"));
    // The first blank splits the name from the length text.
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        refuse(QStringLiteral("no length"));
    const QByteArrayView name = line.first(blank);
    bool ok = false;
    const qlonglong length = line.sliced(blank + 1).toByteArray().toLongLong(&ok);
    if (!ok || length < 0)
        refuse(QStringLiteral("bad length"));
    for (const OperationName& entry : kOperations) {
        if (name != QByteArrayView(entry.name))
            continue;
        // For example "RESTORE 1" is refused here, and "APPEND 1048577" by the next check, since
        // it is one byte over kMaxEntry.
        if (entry.maxPayload == 0 && length != 0)
            refuse(QStringLiteral("no payload belongs to ") + QLatin1String(entry.name));
        if (length > entry.maxPayload)
            refuse(QStringLiteral("payload too large"));
        // The length fits qsizetype because it is at most the entry's maxPayload.
        return {entry.operation, static_cast<qsizetype>(length)};
    }
    // Reached only when the name matches no table entry.
    refuse(QStringLiteral("unknown operation"));
}

QByteArray appendPayload(const QString& address, const QString& host, const QString& comment) {
    // The fields as the line will hold them, line breaks made blanks: the helper takes only
    // what the program writes.
    const SiteColumns fields = withoutLineBreaks({address, host, comment});
    return fields.address.toUtf8() + '\t' + fields.host.toUtf8() + '\t' + fields.comment.toUtf8();
}

QByteArray okReply() {
    return QByteArrayLiteral("OK\n");
}

QByteArray changedReply() {
    return QByteArrayLiteral("CHANGED\n");
}

QByteArray errorReply(std::int32_t number, const QString& description) {
    QString oneLine = description;
    // CR and LF become blanks so the reply stays the one line that parseReply reads.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return "ERROR " + QByteArray::number(number) + ' ' + oneLine.toUtf8() + '\n';
}

std::optional<Failure> parseReply(QByteArrayView line) {
    if (line == QByteArrayView("OK"))
        return std::nullopt;
    // CHANGED carries the PathFileAccessError number, no description, and fileChanged set.
    if (line == QByteArrayView("CHANGED"))
        return Failure{err::PathFileAccessError, {}, true};
    if (line.startsWith("ERROR ")) {
        const QByteArrayView rest = line.sliced(6);
        const qsizetype blank = rest.indexOf(' ');
        bool ok = false;
        // The number is the text up to the first blank, or the whole rest. "ERROR 7" gives an
        // empty description; a number that does not parse falls through to the reply below.
        const int number = (blank < 0 ? rest : rest.first(blank)).toByteArray().toInt(&ok);
        if (ok)
            return Failure{number,
                           blank < 0 ? QString() : QString::fromUtf8(rest.sliced(blank + 1))};
    }
    return Failure{err::DeviceIOError,
                   QStringLiteral("The hosts helper gave an answer that makes no sense.")};
}

} // namespace fp::sites::HostsRequest
