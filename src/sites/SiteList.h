#pragma once

#include "sites/HostsLines.h"
#include "sites/SiteEntry.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace fp::sites {

// The rows of the site list. A row read from the hosts file keeps the exact bytes of its
// line and line end, and is written back unchanged unless it was edited; rows added or
// edited are written as SiteEntries. Rows are counted in 32 bits.
class SiteList {
public:
    // Splits file content into rows at LF, CR LF and lone CR.
    static SiteList fromBytes(QByteArray content);

    std::int32_t count() const { return static_cast<std::int32_t>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    SiteColumns columns(std::int32_t row) const;
    void setColumns(std::int32_t row, SiteColumns columns);
    bool isEdited(std::int32_t row) const { return m_rows.at(static_cast<size_t>(row)).source < 0; }

    void append(SiteColumns columns);
    // Appends every row of another list, in order.
    void append(const SiteList& other);
    void remove(std::int32_t row);
    void clear();

    // The file content: one line per row, in row order.
    QByteArray toBytes() const;

private:
    struct Row {
        qsizetype offset; // into the source, or the index of the edited columns
        std::int32_t length;
        std::int32_t source; // index into m_sources; -1 for an edited row
        LineEnd end;
    };

    QByteArrayView lineOf(const Row& row) const;
    // The line end written after a row: its own, unless that would join it to the next row.
    LineEnd writtenEnd(size_t index) const;
    static QByteArrayView lineEndBytes(LineEnd end);

    std::vector<QByteArray> m_sources;
    std::vector<SiteColumns> m_edited;
    std::vector<Row> m_rows;
};

} // namespace fp::sites
