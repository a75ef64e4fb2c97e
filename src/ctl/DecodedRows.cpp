/*
 * Connects Listing to the site list's own decoding. decodedRow fills a ListedRow from
 * sites::displayColumns for lines that are not ASCII. listAsText and listAsJson pass a whole
 * in-memory content through a Listing that collects all its output in one QByteArray.
 */
#include "ctl/DecodedRows.h"

#include "sites/HostsLines.h"
#include "sites/SiteEntry.h"

#include <algorithm>

namespace fp::ctl {

namespace {

QByteArray listed(Listing::Format format, QByteArrayView content) {
    QByteArray all;
    // The sink appends each flushed chunk, so the QByteArray holds the complete listing only after
    // finish.
    Listing listing(
        format, [&all](std::string_view piece) { all.append(piece.data(), piece.size()); },
        &decodedRow);
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        listing.line({content.data() + span.start, static_cast<std::size_t>(span.length())});
    });
    listing.finish();
    return all;
}

} // namespace

void decodedRow(std::string_view line, ListedRow& row) {
    const QByteArrayView bytes(line.data(), static_cast<qsizetype>(line.size()));
    row.pinned = sites::isSiteEntry(bytes);
    const sites::SiteColumns columns = sites::displayColumns(bytes);
    const QString* texts[] = {&columns.address, &columns.host, &columns.comment};
    for (int i = 0; i < 3; ++i)
        row.storage[i] = texts[i]->toStdString();
    // Only a comment may keep a TAB (see Listing's text).
    std::replace(row.storage[0].begin(), row.storage[0].end(), '\t', ' ');
    std::replace(row.storage[1].begin(), row.storage[1].end(), '\t', ' ');
    // The views point into row.storage, so they stay valid only until the same row is filled
    // again.
    row.address = row.storage[0];
    row.host = row.storage[1];
    row.comment = row.storage[2];
}

bool listedRow(QByteArrayView line, ListedRow& row) {
    return listedRow(std::string_view(line.data(), static_cast<std::size_t>(line.size())), row,
                     &decodedRow);
}

QByteArray listAsText(QByteArrayView content) {
    return listed(Listing::Format::Text, content);
}

QByteArray listAsJson(QByteArrayView content) {
    return listed(Listing::Format::Json, content);
}

} // namespace fp::ctl
