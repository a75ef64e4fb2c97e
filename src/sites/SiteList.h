#pragma once

#include "platform/ContentDigest.h"
#include "platform/Replacement.h"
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
    // (another program shortened the file) or no longer what the lines were found in (another
    // program rewrote the file in place).
    virtual bool read(qint64 offset, qint64 length, char* into) const = 0;
    // True once a read found the bytes changed since the lines were found in them.
    virtual bool changed() const { return false; }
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
    // True once a row read found its source changed underfoot: its rows show nothing then.
    bool sourceChanged() const;
    void setColumns(std::int32_t row, SiteColumns columns);
    // Replaces bytes [from, to) of a row read from the file, and not edited since, by `with`;
    // every other byte of the line, its line end included, is written as the file holds it.
    void replaceInLine(std::int32_t row, qsizetype from, qsizetype to, QByteArrayView with);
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

    class Content;
    // The file content, one line per row in row order (see Content).
    QByteArray toBytes() const;

private:
    struct Edited {
        SiteColumns columns;
        std::int32_t source = -1; // the file line it replaces, if any
        std::int32_t line = -1;
        // The file line as written, line end included, when only part of it was replaced;
        // without it the row is written as a SiteEntry.
        std::optional<QByteArray> bytes = std::nullopt;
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
    // Puts an edit in place of the row of a piece read from a file.
    void replaceFileRow(const Place& place, Edited edited);
    void appendPiece(Piece piece);

    std::vector<std::shared_ptr<const SourceLines>> m_sources;
    std::vector<Edited> m_edited;
    std::vector<Piece> m_pieces;
    std::vector<std::int32_t> m_ends; // the rows up to and with each piece
};

// The file content of a list's rows, one line per row in row order, made piece by piece as it
// is read, so that it never lies whole in memory: the lines kept from a file are copied from
// it range by range, edited and added rows are formatted as they come. It notes what it makes:
// where each line starts, the first line end, the size and the digest. The list must stay as
// it is until the content has been read. A row's line that can no longer be read from its
// file (another program shortened it) fails the read (error 57).
class SiteList::Content final : public platform::replacement::Source {
public:
    explicit Content(const SiteList& list);

    qsizetype read(char* buffer, qsizetype capacity) override;
    // All that is left to read, in one array.
    QByteArray readAll();

    // What was made, whole once read() has returned 0.
    qint64 size() const { return m_size; }
    platform::ContentDigest::Value digest() const { return m_digest.value(); }
    LineEnd firstLineEnd() const { return m_firstEnd.found(); }
    LineIndex takeIndex() { return std::move(m_index); }

private:
    // Sets up the next row or run of kept lines, with what must come before it to keep the row
    // written last a row of its own; false at the end.
    bool advance();
    void separateFromLastRow(bool nextStartsWithLf);
    void startKeptLines(const Piece& piece);
    bool nextKeptLineStartsWithLf(const Piece& piece) const;

    const SiteList& m_list;
    size_t m_piece = 0;          // the next piece
    std::int32_t m_pieceRow = 0; // the next row within it
    QByteArray m_small;          // bytes to hand out before anything else: line ends, an entry
    qsizetype m_smallAt = 0;
    const LineBytes* m_kept = nullptr; // lines kept from a file, still to be copied
    qint64 m_keptAt = 0;
    qint64 m_keptLeft = 0;
    bool m_lastRowOpen = false; // the last row written had no line end (a file's last line)
    char m_lastByte = 0;
    const LineEnd m_end;
    qint64 m_estimate = 0; // of the size
    LineIndex m_index;
    FirstLineEnd m_firstEnd;
    platform::ContentDigest m_digest;
    qint64 m_size = 0;
};

} // namespace fp::sites
