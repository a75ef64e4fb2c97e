#include "sites/SiteList.h"

#include "platform/ErrorNumbers.h"

#include <limits>

namespace fp::sites {

namespace {

constexpr std::int32_t kMaxRows = std::numeric_limits<std::int32_t>::max();

void checkRowCapacity(size_t rows) {
    if (rows >= static_cast<size_t>(kMaxRows))
        throw err::error(err::Overflow);
}

} // namespace

SiteList SiteList::fromBytes(QByteArray content) {
    SiteList list;
    if (content.isEmpty())
        return list;
    list.m_rows.reserve(static_cast<size_t>(content.size() / 32 + 1));
    forEachLine(content, [&](const LineSpan& line) {
        if (line.end - line.start > std::numeric_limits<std::int32_t>::max())
            throw err::error(err::Overflow);
        checkRowCapacity(list.m_rows.size());
        list.m_rows.push_back(
            {line.start, static_cast<std::int32_t>(line.end - line.start), 0, line.lineEnd});
    });
    list.m_sources.push_back(std::move(content));
    return list;
}

QByteArrayView SiteList::lineOf(const Row& row) const {
    return QByteArrayView(m_sources[static_cast<size_t>(row.source)])
        .sliced(row.offset, row.length);
}

QByteArrayView SiteList::lineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return {};
}

SiteColumns SiteList::columns(std::int32_t index) const {
    const Row& row = m_rows.at(static_cast<size_t>(index));
    if (row.source < 0)
        return m_edited[static_cast<size_t>(row.offset)];
    return displayColumns(lineOf(row));
}

void SiteList::setColumns(std::int32_t index, SiteColumns columns) {
    // The row shows what the file will hold.
    columns = withoutLineBreaks(std::move(columns));
    Row& row = m_rows.at(static_cast<size_t>(index));
    if (row.source < 0) {
        m_edited[static_cast<size_t>(row.offset)] = std::move(columns);
        return;
    }
    m_edited.push_back(std::move(columns));
    row = {static_cast<qsizetype>(m_edited.size() - 1), 0, -1, LineEnd::CrLf};
}

void SiteList::append(SiteColumns columns) {
    checkRowCapacity(m_rows.size());
    m_edited.push_back(withoutLineBreaks(std::move(columns)));
    m_rows.push_back({static_cast<qsizetype>(m_edited.size() - 1), 0, -1, LineEnd::CrLf});
}

void SiteList::append(const SiteList& other) {
    if (m_rows.empty() && m_sources.empty() && m_edited.empty()) {
        *this = other;
        return;
    }
    checkRowCapacity(m_rows.size() + other.m_rows.size());
    const auto sourceBase = static_cast<std::int32_t>(m_sources.size());
    const auto editedBase = static_cast<qsizetype>(m_edited.size());
    m_sources.insert(m_sources.end(), other.m_sources.begin(), other.m_sources.end());
    m_edited.insert(m_edited.end(), other.m_edited.begin(), other.m_edited.end());
    for (Row row : other.m_rows) {
        if (row.source < 0)
            row.offset += editedBase;
        else
            row.source += sourceBase;
        m_rows.push_back(row);
    }
}

void SiteList::remove(std::int32_t index) {
    if (index < 0 || index >= count())
        throw err::error(err::InvalidProcedureCall);
    m_rows.erase(m_rows.begin() + index);
}

void SiteList::clear() {
    m_rows.clear();
    m_sources.clear();
    m_edited.clear();
}

QByteArray SiteList::toBytes() const {
    qsizetype total = 0;
    for (const QByteArray& source : m_sources)
        total += source.size();
    QByteArray out;
    out.reserve(total + static_cast<qsizetype>(m_edited.size()) * 64 + 2);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.source < 0) {
            const SiteColumns& c = m_edited[static_cast<size_t>(row.offset)];
            out.append(formatSiteEntry(c.address, c.host, c.comment));
            continue;
        }
        out.append(lineOf(row));
        out.append(lineEndBytes(writtenEnd(i)));
    }
    return out;
}

LineEnd SiteList::writtenEnd(size_t index) const {
    const Row& row = m_rows[index];
    if (index + 1 == m_rows.size())
        return row.end;
    // A line that ended the file without a line end gets one when others follow it.
    if (row.end == LineEnd::None)
        return LineEnd::CrLf;
    // A lone CR that now comes right before an empty LF line would read as one CR LF: the two
    // lines would merge.
    const Row& next = m_rows[index + 1];
    if (row.end == LineEnd::Cr && next.source >= 0 && next.length == 0 && next.end == LineEnd::Lf)
        return LineEnd::CrLf;
    return row.end;
}

} // namespace fp::sites
