#pragma once

#include "sites/HostsLines.h"
#include "sites/LineIndex.h"
#include "sites/SiteEntry.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fp::sites {

// Where the bytes of rows read from the hosts file come from: the file itself, held open and
// read by position, or the content in memory.
class LineBytes {
public:
    virtual ~LineBytes() = default;
    // Copies [offset, offset + length) into `into`; false when they are no longer all there
    // (another program shortened the file).
    virtual bool read(qint64 offset, qint64 length, char* into) const = 0;
};

// Bytes held in memory.
std::shared_ptr<const LineBytes> bytesInMemory(QByteArray content);

// The lines of one content: its bytes, where each line starts, and the first line end in it.
struct SourceLines {
    std::shared_ptr<const LineBytes> bytes;
    LineIndex index;
    LineEnd firstEnd = LineEnd::None;
};

// The rows of the site list. Rows read from the hosts file are the file's lines, read only
// when a row is shown or written; edits, deletions and added rows are kept beside them. A row
// read from the file is written back byte for byte, its line end included, unless it was
// edited; edited and added rows are written as SiteEntries that end the way the file's lines
// end. Rows are counted in 32 bits.
class SiteList {
public:
    SiteList() = default;
    explicit SiteList(std::shared_ptr<const SourceLines> lines);
    // Splits content into rows at LF, CR LF and lone CR.
    static SiteList fromBytes(QByteArray content);

    std::int32_t count() const { return m_ends.empty() ? 0 : m_ends.back(); }
    bool isEmpty() const { return count() == 0; }

    SiteColumns columns(std::int32_t row) const;
    void setColumns(std::int32_t row, SiteColumns columns);
    bool isEdited(std::int32_t row) const;

    void append(SiteColumns columns);
    // Appends every row of another list, in order.
    void append(const SiteList& other);
    void remove(std::int32_t row);
    void clear();

    // How the lines the program writes end: like the first line of the file, LF without one.
    LineEnd lineEnd() const;
    // The line of the file (without its line end) that a row shows or that its edit replaces;
    // nothing for an added row.
    std::optional<QByteArray> fileLine(std::int32_t row) const;
    // The lines of the file that edits replace.
    std::vector<QByteArray> replacedLines() const;

    // The file content, one line per row in row order, and where each of its lines starts.
    struct Written {
        QByteArray bytes;
        LineIndex index;
    };
    // Fails (error 57) when a row's line can no longer be read from its file.
    Written render() const;
    QByteArray toBytes() const { return render().bytes; }

private:
    struct Edited {
        SiteColumns columns;
        std::int32_t source = -1; // the file line it replaces, if any
        std::int32_t line = -1;
    };
    // Rows [first, first + count) of a source's lines, or of m_edited when source is -1.
    struct Piece {
        std::int32_t source;
        std::int32_t first;
        std::int32_t count;
    };
    struct Place {
        size_t piece;
        std::int32_t offset;
    };

    Place locate(std::int32_t row) const;
    // Puts the pieces in place of piece `index` and recounts the rows.
    void replacePiece(size_t index, std::vector<Piece> pieces);
    void recount();
    QByteArray sourceLine(std::int32_t source, std::int32_t line) const;
    void appendPiece(Piece piece);

    std::vector<std::shared_ptr<const SourceLines>> m_sources;
    std::vector<Edited> m_edited;
    std::vector<Piece> m_pieces;
    std::vector<std::int32_t> m_ends; // the rows up to and with each piece
};

} // namespace fp::sites
