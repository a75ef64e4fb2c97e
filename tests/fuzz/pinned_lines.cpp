// The program's lines in a hosts file, as a refresh rewrites them and fleetpathctl lists them:
// the rule that tells them, read from the bytes, says what the rule says of the decoded line; a
// rewrite changes nothing but the addresses it replaces (the same pins, in the same order, every
// other byte kept), a removal leaves no pin of the hosts removed, and `list` shows every line as
// the site list does.
#include "FuzzCheck.h"
#include "ctl/DecodedRows.h"
#include "sites/HostsLines.h"
#include "sites/ICMP.h"
#include "sites/PinnedLines.h"
#include "sites/SiteEntry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>

using namespace fp;

namespace {

void checkListing(QByteArrayView content) {
    ctl::ListedRow row;
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        const QByteArrayView line = content.sliced(span.start, span.end - span.start);
        const sites::SiteColumns shown = sites::displayColumns(line);
        const bool listed = ctl::listedRow(line, row);
        FUZZ_CHECK(listed == !shown.address.isEmpty());
        if (!listed)
            return;
        FUZZ_CHECK(QString::fromUtf8(row.address) == shown.address);
        FUZZ_CHECK(QString::fromUtf8(row.host) == shown.host);
        FUZZ_CHECK(QString::fromUtf8(row.comment) == shown.comment);
    });
}

qsizetype nextSeparator(const QString& line, qsizetype from) {
    for (qsizetype i = from; i < line.size(); ++i)
        if (line[i] == u'\t' || line[i] == QChar(0x00A0))
            return i;
    return -1;
}

// The rule on the decoded line, as plainly as it can be said: two separators, the address
// between blanks before the first a dotted IPv4 address, and the text after the "#" that
// follows the second ending in the marker, blanks after it aside.
bool isProgramsLine(QByteArrayView bytes) {
    const QString line = sites::decodeLine(bytes);
    const qsizetype p1 = nextSeparator(line, 0);
    const qsizetype p2 = p1 < 0 ? -1 : nextSeparator(line, p1 + 1);
    if (p2 < 0)
        return false;
    const QString address = line.left(p1).trimmed();
    if (address != line.left(p1).remove(u' '))
        return false;
    QString comment = line.mid(p2 + 2);
    while (comment.endsWith(u' ') || comment.endsWith(u'\t'))
        comment.chop(1);
    return comment.endsWith(QLatin1StringView(sites::kMarker)) &&
           sites::parseDottedAddress(address.toLatin1()).has_value();
}

void checkRule(QByteArrayView content) {
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        const QByteArrayView line = content.sliced(span.start, span.length());
        const bool programs = sites::isSiteEntry(line);
        FUZZ_CHECK(programs == isProgramsLine(line));
        const std::optional<sites::SiteEntryFields> fields = sites::siteEntryFields(line);
        FUZZ_CHECK(fields.has_value() == programs);
        if (fields)
            FUZZ_CHECK(sites::parseDottedAddress(line.sliced(
                           fields->addressStart, fields->addressEnd - fields->addressStart)) ==
                       fields->address);
    });
}

void checkRewrite(const QByteArray& content, FuzzedDataProvider& data) {
    const sites::PinnedLines lines = sites::PinnedLines::fromBytes(content);
    const QList<sites::Pin> pins = lines.pins();
    QList<sites::PinVerdict> changes;
    qsizetype grown = 0;
    for (const sites::Pin& pin : pins) {
        if (!data.ConsumeBool())
            continue;
        sites::PinVerdict change;
        change.pin = pin;
        change.kind = sites::PinVerdict::Kind::StaleReplaced;
        change.replacement = platform::Ipv4Address{data.ConsumeIntegral<std::uint8_t>(), 0, 2,
                                                   data.ConsumeIntegral<std::uint8_t>()};
        changes.append(change);
    }
    FUZZ_CHECK(lines.withReplacements({}).rows.toBytes() == content);
    const QByteArray rewritten = lines.withReplacements(changes).rows.toBytes();
    const QList<sites::Pin> after = sites::PinnedLines::fromBytes(rewritten).pins();
    FUZZ_CHECK(after.size() == pins.size());
    for (qsizetype i = 0; i < pins.size() && i < after.size(); ++i) {
        FUZZ_CHECK(after[i].host == pins[i].host);
        grown += sites::ICMP::DottedAddress(after[i].address).size() -
                 sites::ICMP::DottedAddress(pins[i].address).size();
    }
    FUZZ_CHECK(rewritten.size() == content.size() + grown);

    QStringList removed;
    for (const sites::Pin& pin : pins)
        if (data.ConsumeBool())
            removed.append(pin.host);
    if (removed.isEmpty())
        return;
    const QByteArray without = lines.withoutHosts(removed).rows.toBytes();
    for (const sites::Pin& pin : sites::PinnedLines::fromBytes(without).pins())
        FUZZ_CHECK(!sites::hostMatches(pin.host, removed));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string text = data.ConsumeRandomLengthString(64 * 1024);
    const QByteArray content(text.data(), static_cast<qsizetype>(text.size()));
    checkListing(content);
    checkRule(content);
    checkRewrite(content, data);
    return 0;
}
