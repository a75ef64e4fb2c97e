/*
 * Keeps the rows of the hosts file as a list of pieces. Each piece is a run of consecutive lines
 * of one source, or, when its source is below zero, a run of rows of m_edited starting at first.
 * m_ends holds the running row count after each piece, and locate finds a row in it by binary
 * search. Editing or removing a row splits its piece around that row, so the file's other lines
 * are not copied into memory. They are read from their source only when shown or written. Content
 * turns the pieces back into bytes in order, fixing line ends where rows meet, and records a
 * digest, the first line end, the size and an index of what it produced.
 */
#include "sites/SiteList.h"

#include "platform/ErrorNumbers.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fp::sites {

namespace {

// Counts stay below the int32 maximum, so that the running sums in m_ends cannot overflow.
constexpr std::int32_t kMaxRows = std::numeric_limits<std::int32_t>::max();

void checkRowCapacity(qint64 rows) {
    if (rows >= kMaxRows)
        throw err::error(err::Overflow);
}

class MemoryBytes final : public LineBytes {
public:
    explicit MemoryBytes(QByteArray content) : m_content(std::move(content)) {}
    bool read(qint64 offset, qint64 length, char* into) const override {
        if (offset < 0 || length < 0 || offset + length > m_content.size())
            return false;
        std::memcpy(into, m_content.constData() + offset, static_cast<size_t>(length));
        return true;
    }

private:
    QByteArray m_content;
};

// A line without its line end.
QByteArray withoutLineEnd(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A line of a source, line end included; nothing when it can no longer be read.
std::optional<QByteArray> lineWithEnd(const SourceLines& lines, std::int32_t line) {
    // The index's length includes the line end. The read fails when the source no longer reaches
    // this far.
    QByteArray bytes(lines.index.length(line), Qt::Uninitialized);
    if (!lines.bytes->read(lines.index.start(line), bytes.size(), bytes.data()))
        return std::nullopt;
    return bytes;
}

// The file the rows were read from no longer holds their lines: nothing may be made of them.
[[noreturn]] void failChangedUnderfoot() {
    throw platform::replacement::TargetChanged(QStringLiteral("the hosts file"));
}

} // namespace

std::shared_ptr<const LineBytes> bytesInMemory(QByteArray content) {
    return std::make_shared<MemoryBytes>(std::move(content));
}

SiteList::SiteList(std::shared_ptr<const SourceLines> lines) {
    // An empty source is not kept at all, so a list made from no lines has no source to take a
    // line end from.
    if (lines->index.count() == 0)
        return;
    m_sources.push_back(lines);
    appendPiece({0, 0, lines->index.count()});
}

SiteList SiteList::fromBytes(QByteArray content) {
    auto lines = std::make_shared<SourceLines>();
    lines->index.reserveFor(content.size());
    // Each line's full length, line end included, goes into the index. The content is moved into
    // the reader only after firstLineEnd has read it.
    forEachLine(content, [&](const LineSpan& line) { lines->index.append(line.fullLength()); });
    lines->firstEnd = firstLineEnd(content);
    lines->bytes = bytesInMemory(std::move(content));
    return SiteList(std::move(lines));
}

SiteList::Place SiteList::locate(std::int32_t row) const {
    if (row < 0 || row >= count())
        throw err::error(err::InvalidProcedureCall);
    // upper_bound picks the first piece whose running count exceeds the row. With pieces of 3, 1
    // and 5 rows, m_ends is 3, 4, 9. Row 3 falls in piece 1 at offset 0; row 8 falls in piece 2 at
    // offset 8 - 4 = 4.
    const auto piece =
        static_cast<size_t>(std::upper_bound(m_ends.begin(), m_ends.end(), row) - m_ends.begin());
    const std::int32_t before = piece == 0 ? 0 : m_ends[piece - 1];
    return {piece, row - before};
}

void SiteList::recount() {
    m_ends.resize(m_pieces.size());
    std::int32_t rows = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i)
        m_ends[i] = rows += m_pieces[i].count;
}

void SiteList::replacePiece(size_t index, std::vector<Piece> pieces) {
    // Splitting at a piece's first or last row leaves an empty part; dropping it keeps every piece
    // at one row or more.
    std::erase_if(pieces, [](const Piece& piece) { return piece.count == 0; });
    m_pieces.erase(m_pieces.begin() + static_cast<std::ptrdiff_t>(index));
    m_pieces.insert(m_pieces.begin() + static_cast<std::ptrdiff_t>(index), pieces.begin(),
                    pieces.end());
    recount();
}

void SiteList::appendPiece(Piece piece) {
    checkRowCapacity(static_cast<qint64>(count()) + piece.count);
    Piece* last = m_pieces.empty() ? nullptr : &m_pieces.back();
    // A piece that continues the last one is merged into it. Edited rows appended one by one, with
    // indexes 0, 1 and 2, become one piece {-1, 0, 3}.
    if (last && last->source == piece.source && last->first + last->count == piece.first)
        last->count += piece.count;
    else
        m_pieces.push_back(piece);
    recount();
}

QByteArray SiteList::sourceLine(std::int32_t source, std::int32_t line) const {
    // A file shortened meanwhile shows nothing.
    return withoutLineEnd(
        lineWithEnd(*m_sources[static_cast<size_t>(source)], line).value_or(QByteArray()));
}

SiteColumns SiteList::columns(std::int32_t row) const {
    const Place place = locate(row);
    const Piece& piece = m_pieces[place.piece];
    // Edited rows show their stored columns, while file rows are parsed from their bytes on every
    // call.
    if (piece.source < 0)
        return m_edited[static_cast<size_t>(piece.first + place.offset)].columns;
    return displayColumns(sourceLine(piece.source, piece.first + place.offset));
}

bool SiteList::sourceChanged() const {
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [](const auto& source) { return source->bytes->changed(); });
}

bool SiteList::isEdited(std::int32_t row) const {
    return m_pieces[locate(row).piece].source < 0;
}

void SiteList::setColumns(std::int32_t row, SiteColumns columns) {
    // The row shows what the file will hold.
    columns = withoutLineBreaks(std::move(columns));
    const Place place = locate(row);
    const Piece piece = m_pieces[place.piece];
    // An edited row takes the new columns and drops any bytes it held, so it is written from the
    // columns again and not byte for byte.
    if (piece.source < 0) {
        Edited& edited = m_edited[static_cast<size_t>(piece.first + place.offset)];
        edited.columns = std::move(columns);
        edited.bytes.reset();
        return;
    }
    // The file row becomes an edited row that still names its source and line, so fileLine and
    // replacedLines can give back the line it replaced.
    replaceFileRow(place, {std::move(columns), piece.source, piece.first + place.offset, {}});
}

void SiteList::replaceInLine(std::int32_t row, qsizetype from, qsizetype to, QByteArrayView with) {
    const Place place = locate(row);
    const Piece& piece = m_pieces[place.piece];
    // Only a row still read from the file can be changed in place. A row already edited or
    // appended is refused.
    if (piece.source < 0)
        throw err::error(err::InvalidProcedureCall);
    const std::int32_t line = piece.first + place.offset;
    std::optional<QByteArray> bytes =
        lineWithEnd(*m_sources[static_cast<size_t>(piece.source)], line);
    if (!bytes)
        failChangedUnderfoot();
    const qsizetype text = withoutLineEnd(*bytes).size();
    // The range must lie in the line's text, so the line end is never touched and is carried over
    // as it was. Putting 8 bytes in place of 7 in a line of n bytes of text leaves n + 1 bytes of
    // text to show.
    if (from < 0 || from > to || to > text)
        throw err::error(err::InvalidProcedureCall);
    bytes->replace(from, to - from, with);
    SiteColumns shown =
        displayColumns(QByteArrayView(*bytes).first(text - (to - from) + with.size()));
    replaceFileRow(place, {std::move(shown), piece.source, line, std::move(bytes)});
}

void SiteList::replaceFileRow(const Place& place, Edited edited) {
    const Piece piece = m_pieces[place.piece];
    const std::int32_t line = edited.line;
    m_edited.push_back(std::move(edited));
    // A piece {0, 10, 5} edited at offset 2 becomes {0, 10, 2}, the new row {-1, k, 1} and {0, 13,
    // 2}. Parts with no rows are dropped.
    replacePiece(place.piece, {{piece.source, piece.first, place.offset},
                               {-1, static_cast<std::int32_t>(m_edited.size() - 1), 1},
                               {piece.source, line + 1, piece.count - place.offset - 1}});
}

void SiteList::append(SiteColumns columns) {
    checkRowCapacity(count());
    m_edited.push_back({withoutLineBreaks(std::move(columns))});
    appendPiece({-1, static_cast<std::int32_t>(m_edited.size() - 1), 1});
}

void SiteList::append(const SiteList& other) {
    // An empty list simply takes the other list, sharing its sources.
    if (m_pieces.empty() && m_sources.empty() && m_edited.empty()) {
        *this = other;
        return;
    }
    checkRowCapacity(static_cast<qint64>(count()) + other.count());
    // The other list's indexes move past ours. Its sources and edited rows are appended after
    // ours, edited rows that name a file line get their source shifted, and each piece shifts
    // either its first (edited) or its source (file).
    const auto sourceBase = static_cast<std::int32_t>(m_sources.size());
    const auto editedBase = static_cast<std::int32_t>(m_edited.size());
    m_sources.insert(m_sources.end(), other.m_sources.begin(), other.m_sources.end());
    for (Edited edited : other.m_edited) {
        if (edited.source >= 0)
            edited.source += sourceBase;
        m_edited.push_back(std::move(edited));
    }
    for (Piece piece : other.m_pieces) {
        if (piece.source < 0)
            piece.first += editedBase;
        else
            piece.source += sourceBase;
        m_pieces.push_back(piece);
    }
    recount();
}

void SiteList::remove(std::int32_t row) {
    const Place place = locate(row);
    const Piece piece = m_pieces[place.piece];
    // The removed line stays in its source. The two remaining parts skip it, so it is neither
    // shown nor written.
    replacePiece(place.piece,
                 {{piece.source, piece.first, place.offset},
                  {piece.source, piece.first + place.offset + 1, piece.count - place.offset - 1}});
}

void SiteList::clear() {
    m_sources.clear();
    m_edited.clear();
    m_pieces.clear();
    m_ends.clear();
}

LineEnd SiteList::lineEnd() const {
    // The line end of the first source that has one is used, or LF when no source has one, as for
    // a list of appended rows only.
    for (const auto& source : m_sources)
        if (source->firstEnd != LineEnd::None)
            return source->firstEnd;
    return LineEnd::Lf;
}

std::optional<QByteArray> SiteList::fileLine(std::int32_t row) const {
    const Place place = locate(row);
    const Piece& piece = m_pieces[place.piece];
    // A file row gives its line; an edited row gives the line it replaced; an appended row gives
    // nothing.
    if (piece.source >= 0)
        return sourceLine(piece.source, piece.first + place.offset);
    const Edited& edited = m_edited[static_cast<size_t>(piece.first + place.offset)];
    if (edited.source < 0)
        return std::nullopt;
    return sourceLine(edited.source, edited.line);
}

// The lines that edits replaced, in row order. Removed rows are not among them.
std::vector<QByteArray> SiteList::replacedLines() const {
    std::vector<QByteArray> lines;
    for (const Piece& piece : m_pieces) {
        if (piece.source >= 0)
            continue;
        for (std::int32_t i = piece.first; i < piece.first + piece.count; ++i) {
            const Edited& edited = m_edited[static_cast<size_t>(i)];
            if (edited.source >= 0)
                lines.push_back(sourceLine(edited.source, edited.line));
        }
    }
    return lines;
}

QByteArray SiteList::toBytes() const {
    return Content(*this).readAll();
}

SiteList::Content::Content(const SiteList& list) : m_list(list), m_end(list.lineEnd()) {
    qint64 estimate = 0;
    for (const Piece& piece : list.m_pieces) {
        if (piece.source >= 0) {
            const LineIndex& index = list.m_sources[static_cast<size_t>(piece.source)]->index;
            estimate += index.start(piece.first + piece.count) - index.start(piece.first);
        } else {
            // File pieces are measured exactly from the index. Each edited row is counted as 96
            // bytes.
            estimate += static_cast<qint64>(piece.count) * 96;
        }
    }
    m_estimate = estimate + 2;
    // Pages of the index that the lines never reach cost no memory.
    m_index.reserveFor(m_estimate);
}

qsizetype SiteList::Content::read(char* buffer, qsizetype capacity) {
    qsizetype filled = 0;
    while (filled < capacity) {
        qsizetype n = 0;
        // Bytes are taken from m_small first, then from the kept range. Only when both are used up
        // does advance prepare the next row or piece.
        if (m_smallAt < m_small.size()) {
            n = std::min(capacity - filled, m_small.size() - m_smallAt);
            std::memcpy(buffer + filled, m_small.constData() + m_smallAt, static_cast<size_t>(n));
            m_smallAt += n;
        } else if (m_keptLeft > 0) {
            n = static_cast<qsizetype>(std::min<qint64>(capacity - filled, m_keptLeft));
            if (!m_kept->read(m_keptAt, n, buffer + filled))
                failChangedUnderfoot();
            m_keptAt += n;
            m_keptLeft -= n;
        } else if (advance()) {
            continue;
        } else {
            break;
        }
        filled += n;
        m_lastByte = buffer[filled - 1];
        // Whether the last row ends open is known only once its bytes are all out. Until then the
        // last byte may belong to the middle of a range.
        if (m_keptLeft == 0 && m_smallAt == m_small.size())
            m_lastRowOpen = m_lastByte != '\n' && m_lastByte != '\r';
    }
    const QByteArrayView made(buffer, filled);
    // The digest, the first line end and the size see exactly the bytes handed out, in order.
    m_digest.add(made);
    m_firstEnd.feed(made);
    m_size += filled;
    return filled;
}

QByteArray SiteList::Content::readAll() {
    constexpr qsizetype kPiece = 64 * 1024;
    QByteArray out;
    out.reserve(m_estimate);
    for (;;) {
        const qsizetype at = out.size();
        // The buffer grows by at least 64 KiB at a time, first using any room that reserve left.
        // It ends at the first read that gives nothing.
        const qsizetype room = std::max(kPiece, out.capacity() - at);
        out.resize(at + room);
        const qsizetype got = read(out.data() + at, room);
        out.resize(at + got);
        if (got == 0)
            return out;
    }
}

bool SiteList::Content::advance() {
    // Pieces that are finished are passed over. A kept piece is taken whole in one call; an edited
    // piece gives one row per call.
    while (m_piece < m_list.m_pieces.size() && m_pieceRow == m_list.m_pieces[m_piece].count) {
        ++m_piece;
        m_pieceRow = 0;
    }
    if (m_piece == m_list.m_pieces.size())
        return false;
    const Piece& piece = m_list.m_pieces[m_piece];
    m_small.clear();
    m_smallAt = 0;
    if (piece.source >= 0) {
        // Any separator bytes go into m_small, which read empties before the kept range, so they
        // land between the previous row and this piece.
        separateFromLastRow(nextKeptLineStartsWithLf(piece));
        startKeptLines(piece);
        m_pieceRow = piece.count;
        return true;
    }
    separateFromLastRow(false);
    const Edited& edited = m_list.m_edited[static_cast<size_t>(piece.first + m_pieceRow)];
    const SiteColumns& c = edited.columns;
    const QByteArray line =
        edited.bytes ? *edited.bytes : formatSiteEntry(c.address, c.host, c.comment, m_end);
    m_small += line;
    m_index.append(line.size());
    ++m_pieceRow;
    return true;
}

// A last line of the file without a line end gets one before another row follows it, and a lone
// CR that the next row's LF would turn into a CR LF becomes one.
void SiteList::Content::separateFromLastRow(bool nextStartsWithLf) {
    // A file ending in "b" with no line end, followed by an appended row, gets the line end
    // written after "b". The index's last line grows to cover it.
    if (m_lastRowOpen) {
        const QByteArrayView endBytes = lineEndBytes(m_end);
        m_small += endBytes;
        m_index.extendLast(endBytes.size());
        m_lastRowOpen = false;
        m_lastByte = endBytes.back();
    }
    // Rows "x\r" and "\n" written side by side would read as one CR LF and lose a line. Adding
    // "\n" gives "x\r\n\n", where the second line end stays its own.
    if (m_lastByte == '\r' && nextStartsWithLf) {
        m_small += '\n';
        m_index.extendLast(1);
    }
}

bool SiteList::Content::nextKeptLineStartsWithLf(const Piece& piece) const {
    // The source's byte is read only when it can matter. The last byte is a CR, or an open row is
    // about to get a line end, which ends in CR when the file's line end is CR.
    if (m_lastByte != '\r' && !m_lastRowOpen)
        return false;
    const SourceLines& lines = *m_list.m_sources[static_cast<size_t>(piece.source)];
    char first = 0;
    // A byte that cannot be read counts as no LF.
    return lines.bytes->read(lines.index.start(piece.first), 1, &first) && first == '\n';
}

// The rows of a piece follow one another in their file: they are copied as one range.
void SiteList::Content::startKeptLines(const Piece& piece) {
    const SourceLines& lines = *m_list.m_sources[static_cast<size_t>(piece.source)];
    m_kept = lines.bytes.get();
    m_keptAt = lines.index.start(piece.first);
    m_keptLeft = lines.index.start(piece.first + piece.count) - m_keptAt;
    // The kept lines enter the index with the lengths their source recorded.
    for (std::int32_t line = piece.first; line < piece.first + piece.count; ++line)
        m_index.append(lines.index.length(line));
}

} // namespace fp::sites
