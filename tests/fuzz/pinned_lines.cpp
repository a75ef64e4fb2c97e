// The program's lines in a hosts file, as a refresh rewrites them and fleetpathctl lists them:
// a rewrite changes nothing but the addresses it replaces (the same pins, in the same order,
// every other byte kept), a removal leaves no pin of the hosts removed, and `list` shows every
// line as the site list does.
#include "FuzzCheck.h"
#include "ctl/Listing.h"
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

void checkRewrite(const sites::PinnedLines& lines, FuzzedDataProvider& data) {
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
    FUZZ_CHECK(lines.withReplacements({}) == lines.content());
    const QByteArray rewritten = lines.withReplacements(changes);
    const QList<sites::Pin> after = sites::PinnedLines(rewritten).pins();
    FUZZ_CHECK(after.size() == pins.size());
    for (qsizetype i = 0; i < pins.size() && i < after.size(); ++i) {
        FUZZ_CHECK(after[i].host == pins[i].host);
        grown += sites::ICMP::DottedAddress(after[i].address).size() -
                 sites::ICMP::DottedAddress(pins[i].address).size();
    }
    FUZZ_CHECK(rewritten.size() == lines.content().size() + grown);

    QStringList removed;
    for (const sites::Pin& pin : pins)
        if (data.ConsumeBool())
            removed.append(pin.host);
    if (removed.isEmpty())
        return;
    for (const sites::Pin& pin : sites::PinnedLines(lines.withoutHosts(removed)).pins())
        FUZZ_CHECK(!sites::hostMatches(pin.host, removed));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string text = data.ConsumeRandomLengthString(64 * 1024);
    const QByteArray content(text.data(), static_cast<qsizetype>(text.size()));
    checkListing(content);
    checkRewrite(sites::PinnedLines(content), data);
    return 0;
}
