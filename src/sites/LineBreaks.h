#pragma once

// The lines of the hosts file on its bytes, without Qt: fleetpathctl's quick listing links this
// alone.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace fp::sites {

enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

// How many bytes a line end takes.
inline long long lineEndLength(LineEnd end) {
    return end == LineEnd::None ? 0 : end == LineEnd::CrLf ? 2 : 1;
}

// One line of the hosts file: the bytes [start, end) and the line end that follows them;
// `first` is the line's first byte when it has one.
struct LineSpan {
    long long start;
    long long end;
    LineEnd lineEnd;
    char first = 0;

    long long length() const { return end - start; }
    // The length with the line end.
    long long fullLength() const { return end - start + lineEndLength(lineEnd); }
};

// Marks the line-end characters of `blocks` blocks of 64 bytes: bit i of lf[b] (of cr[b]) is
// set when byte 64 b + i is an LF (a CR). Uses the widest vector unit the processor has.
void markLineBreaks(const char* bytes, std::ptrdiff_t blocks, std::uint64_t* lf, std::uint64_t* cr);

// Splits content that arrives in pieces (a file read through a buffer) into lines that end at
// LF, CR LF or a lone CR; a last line without a line end counts too, empty content has no line.
// Offsets count from the start of the content. The bytes are looked at once, 64 at a time,
// whatever the mix of line ends.
class LineSplitter {
public:
    // Calls visit(const LineSpan&) for every line that ends within these bytes (any view of
    // bytes: std::string_view, QByteArrayView).
    template <class Bytes, class Visit> void feed(const Bytes& bytes, Visit&& visit) {
        feedBytes({bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())}, visit);
    }
    // The content ends: the line still open, if any, ends here.
    template <class Visit> void finish(Visit&& visit);

private:
    struct Piece {
        const char* data;
        std::ptrdiff_t size;
        char operator[](std::ptrdiff_t at) const { return data[at]; }
    };

    template <class Visit> void feedBytes(Piece bytes, Visit& visit);
    template <class Visit>
    [[gnu::always_inline]] inline void endLine(long long end, LineEnd lineEnd, long long next,
                                               Visit& visit) {
        visit(LineSpan{m_lineStart, end, lineEnd, m_first});
        m_lineStart = next;
    }
    // Ends the line at the line-end character at `at` (within `bytes`); returns where the next
    // line starts, or -1 for a CR that the next bytes decide.
    template <class Visit>
    [[gnu::always_inline]] inline std::ptrdiff_t endLineAt(Piece bytes, std::ptrdiff_t at,
                                                           Visit& visit);

    long long m_offset = 0;    // of the next byte fed
    long long m_lineStart = 0; // of the line still open
    char m_first = 0;          // its first byte
    bool m_crPending = false;  // the bytes fed so far end in a CR that may begin a CR LF
};

template <class Visit>
[[gnu::always_inline]] inline std::ptrdiff_t LineSplitter::endLineAt(Piece bytes, std::ptrdiff_t at,
                                                                     Visit& visit) {
    LineEnd lineEnd = LineEnd::Lf;
    std::ptrdiff_t next = at + 1;
    if (bytes[at] == '\r') {
        if (next == bytes.size)
            return -1;
        if (bytes[next] == '\n') {
            lineEnd = LineEnd::CrLf;
            ++next;
        } else {
            lineEnd = LineEnd::Cr;
        }
    }
    endLine(m_offset + at, lineEnd, m_offset + next, visit);
    if (next < bytes.size)
        m_first = bytes[next];
    return next;
}

template <class Visit> void LineSplitter::feedBytes(Piece bytes, Visit& visit) {
    const std::ptrdiff_t size = bytes.size;
    if (size == 0)
        return;
    std::ptrdiff_t next = 0; // where the line still open starts, within these bytes
    if (m_crPending) {
        m_crPending = false;
        const bool crlf = bytes[0] == '\n';
        endLine(m_offset - 1, crlf ? LineEnd::CrLf : LineEnd::Cr, m_offset + (crlf ? 1 : 0), visit);
        next = crlf ? 1 : 0;
    }
    if (m_lineStart == m_offset + next && next < size)
        m_first = bytes[next];
    // The bytes go 4 KiB at a time through the vector unit, then bit by bit through the lines.
    constexpr std::ptrdiff_t kBlocks = 64;
    std::uint64_t lfs[kBlocks];
    std::uint64_t crs[kBlocks];
    std::ptrdiff_t block = 0;
    while (next >= 0 && block + 64 <= size) {
        const std::ptrdiff_t blocks = std::min(kBlocks, (size - block) / 64);
        markLineBreaks(bytes.data + block, blocks, lfs, crs);
        for (std::ptrdiff_t b = 0; b < blocks && next >= 0; ++b, block += 64) {
            for (std::uint64_t breaks = lfs[b] | crs[b]; breaks != 0; breaks &= breaks - 1) {
                const std::ptrdiff_t at = block + std::countr_zero(breaks);
                if (at < next)
                    continue; // the LF of a CR LF
                next = endLineAt(bytes, at, visit);
                if (next < 0) {
                    m_crPending = true;
                    break;
                }
            }
        }
    }
    for (std::ptrdiff_t at = std::max(block, next); next >= 0 && at < size; ++at) {
        if (bytes[at] != '\n' && bytes[at] != '\r')
            continue;
        next = endLineAt(bytes, at, visit);
        if (next < 0)
            m_crPending = true;
        else
            at = next - 1;
    }
    m_offset += size;
}

template <class Visit> void LineSplitter::finish(Visit&& visit) {
    if (m_crPending) {
        m_crPending = false;
        endLine(m_offset - 1, LineEnd::Cr, m_offset, visit);
    } else if (m_lineStart < m_offset) {
        endLine(m_offset, LineEnd::None, m_offset, visit);
    }
}

// Calls visit(const LineSpan&) for every line of the content, in order.
template <class Bytes, class Visit> void forEachLine(const Bytes& content, Visit&& visit) {
    LineSplitter splitter;
    splitter.feed(content, visit);
    splitter.finish(visit);
}

// A file is read through a buffer of this size, reused piece after piece; its bytes are looked
// at a few KiB at a time, while they are in the nearest cache.
inline constexpr long long kReadPiece = 256 * 1024; // long long: the width of qint64
inline constexpr long long kCacheStep = 8 * 1024;

// The bytes of the line still open, then the piece just read: a line lies whole in it when its
// line end has been seen.
class LineBuffer {
public:
    // Reads `piece` bytes at a time.
    explicit LineBuffer(long long piece = kReadPiece) : m_piece(piece) {}
    long long start() const { return m_start; }
    std::string_view bytes() const { return {m_bytes.get(), static_cast<std::size_t>(m_size)}; }
    // Drops the bytes before `at` (a line start in the file).
    void dropBefore(long long at) {
        const auto done = static_cast<long long>(at - m_start);
        if (done == 0)
            return;
        std::memmove(m_bytes.get(), m_bytes.get() + done, static_cast<std::size_t>(m_size - done));
        m_size -= done;
        m_start = at;
    }
    // Forgets what is held: the next piece read is the first of the file again.
    void restart() {
        m_size = 0;
        m_start = 0;
    }
    // Reads the next piece after what is held (reader.read(into, capacity) gives how many bytes
    // it read, 0 at the end of the file, and throws on a failure); its bytes, empty at the end.
    template <class Reader> std::string_view readMore(Reader& reader) {
        if (m_capacity - m_size < m_piece) {
            // Only a line longer than a piece grows the buffer, by doubling.
            const long long capacity = std::max(2 * m_capacity, m_size + m_piece);
            auto grown = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
            if (m_size > 0)
                std::memcpy(grown.get(), m_bytes.get(), static_cast<std::size_t>(m_size));
            m_bytes = std::move(grown);
            m_capacity = capacity;
        }
        const auto got = static_cast<long long>(reader.read(m_bytes.get() + m_size, m_piece));
        m_size += got;
        return bytes().substr(static_cast<std::size_t>(m_size - got));
    }

private:
    long long m_piece;
    std::unique_ptr<char[]> m_bytes;
    long long m_capacity = 0;
    long long m_size = 0;
    long long m_start = 0; // where the first byte lies in the file
};

// Reads the rest of a file once, handing its bytes to `take` a few KiB at a time, and every
// line with its bytes, line end included, to visit(const LineSpan&, std::string_view) as soon
// as its line end has been read. `reader` as LineBuffer::readMore takes it; `buffer` may be one
// that an earlier read of the file used (restarted), so that its memory is not made again.
template <class Reader, class Take, class Visit>
void readLines(Reader& reader, Take&& take, Visit&& visit, LineBuffer&& buffer = LineBuffer()) {
    long long open = 0; // where the line still open starts
    LineSplitter splitter;
    const auto ended = [&](const LineSpan& line) {
        visit(line, buffer.bytes().substr(static_cast<std::size_t>(line.start - buffer.start()),
                                          static_cast<std::size_t>(line.fullLength())));
        open = line.start + line.fullLength();
    };
    for (;;) {
        buffer.dropBefore(open);
        const std::string_view piece = buffer.readMore(reader);
        if (piece.empty())
            break;
        for (std::size_t at = 0; at < piece.size(); at += kCacheStep) {
            const std::string_view step = piece.substr(at, static_cast<std::size_t>(kCacheStep));
            take(step);
            splitter.feed(step, ended);
        }
    }
    splitter.finish(ended);
}

} // namespace fp::sites
