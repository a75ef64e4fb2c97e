#include "sites/HostsRequest.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"

#include <QList>

namespace fp::sites::HostsRequest {

namespace {

struct OperationName {
    Operation operation;
    const char* name;
    bool takesPayload;
};

constexpr OperationName kOperations[] = {
    {Operation::Create, "CREATE", false},
    {Operation::Append, "APPEND", true},
    {Operation::Save, "SAVE", true},
    {Operation::Restore, "RESTORE", false},
};

const OperationName& entryOf(Operation operation) {
    for (const OperationName& entry : kOperations)
        if (entry.operation == operation)
            return entry;
    return kOperations[0];
}

[[noreturn]] void refuse(const QString& why) {
    throw RuntimeError(err::InvalidProcedureCall, QStringLiteral("Invalid request: ") + why);
}

// Address, host and comment: split at the first two TABs, since a comment may hold TABs.
QList<QByteArray> appendFields(const QByteArray& payload) {
    const qsizetype first = payload.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : payload.indexOf('\t', first + 1);
    if (second < 0)
        return {payload};
    return {payload.left(first), payload.mid(first + 1, second - first - 1),
            payload.mid(second + 1)};
}

} // namespace

QByteArray encode(const Request& request) {
    return QByteArray(entryOf(request.operation).name) + ' ' +
           QByteArray::number(request.payload.size()) + '\n' + request.payload;
}

Header parseHeader(QByteArrayView line) {
    if (line.size() > kMaxHeader)
        refuse(QStringLiteral("header too long"));
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        refuse(QStringLiteral("no length"));
    const QByteArrayView name = line.first(blank);
    bool ok = false;
    const qlonglong length = line.sliced(blank + 1).toByteArray().toLongLong(&ok);
    if (!ok || length < 0)
        refuse(QStringLiteral("bad length"));
    if (length > kMaxPayload)
        refuse(QStringLiteral("payload too large"));
    for (const OperationName& entry : kOperations) {
        if (name == QByteArrayView(entry.name)) {
            if (!entry.takesPayload && length != 0)
                refuse(QStringLiteral("no payload belongs to ") + QLatin1String(entry.name));
            return {entry.operation, static_cast<qsizetype>(length)};
        }
    }
    refuse(QStringLiteral("unknown operation"));
}

void validate(const Request& request) {
    if (request.payload.contains('\0'))
        refuse(QStringLiteral("NUL byte"));
    if (request.payload.size() > kMaxPayload)
        refuse(QStringLiteral("payload too large"));
    const OperationName& entry = entryOf(request.operation);
    if (!entry.takesPayload && !request.payload.isEmpty())
        refuse(QStringLiteral("no payload belongs to ") + QLatin1String(entry.name));
    if (request.operation == Operation::Append && appendFields(request.payload).size() != 3)
        refuse(QStringLiteral("an entry is address, host and comment"));
}

void execute(const Request& request) {
    validate(request);
    switch (request.operation) {
    case Operation::Create:
        HostsFile::createIfMissing();
        return;
    case Operation::Append: {
        const QList<QByteArray> fields = appendFields(request.payload);
        HostsFile::append(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                          QString::fromUtf8(fields[2]));
        return;
    }
    case Operation::Save:
        // A list read from the bytes writes back exactly those bytes.
        HostsFile::save(SiteList::fromBytes(request.payload));
        return;
    case Operation::Restore:
        HostsFile::restoreOtherList();
        return;
    }
}

QString describe(const Request& request) {
    switch (request.operation) {
    case Operation::Create:
        return QStringLiteral("created the hosts file if it was missing");
    case Operation::Append: {
        const QList<QByteArray> fields = appendFields(request.payload);
        return QStringLiteral("pinned %1 to %2")
            .arg(QString::fromUtf8(fields.value(1)), QString::fromUtf8(fields.value(0)));
    }
    case Operation::Save:
        return QStringLiteral("rewrote the hosts file (%1 bytes)").arg(request.payload.size());
    case Operation::Restore:
        return QStringLiteral("restored the other list over the hosts file");
    }
    return {};
}

QByteArray appendPayload(const QString& address, const QString& host, const QString& comment) {
    return address.toUtf8() + '\t' + host.toUtf8() + '\t' + comment.toUtf8();
}

QByteArray okReply() {
    return QByteArrayLiteral("OK\n");
}

QByteArray errorReply(std::int32_t number, const QString& description) {
    QString oneLine = description;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return "ERROR " + QByteArray::number(number) + ' ' + oneLine.toUtf8() + '\n';
}

std::optional<Failure> parseReply(QByteArrayView line) {
    if (line == QByteArrayView("OK"))
        return std::nullopt;
    if (line.startsWith("ERROR ")) {
        const QByteArrayView rest = line.sliced(6);
        const qsizetype blank = rest.indexOf(' ');
        bool ok = false;
        const int number = (blank < 0 ? rest : rest.first(blank)).toByteArray().toInt(&ok);
        if (ok)
            return Failure{number,
                           blank < 0 ? QString() : QString::fromUtf8(rest.sliced(blank + 1))};
    }
    return Failure{err::DeviceIOError,
                   QStringLiteral("The hosts helper gave an answer that makes no sense.")};
}

} // namespace fp::sites::HostsRequest
