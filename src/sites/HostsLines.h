#pragma once

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace fp::sites {

enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

// How many bytes a line end takes.
inline qint64 lineEndLength(LineEnd end) {
    return end == LineEnd::None ? 0 : end == LineEnd::CrLf ? 2 : 1;
}

// The bytes of a line end ("" for None).
inline QByteArrayView lineEndBytes(LineEnd end) {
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

// One line of the hosts file: the bytes [start, end) and the line end that follows them;
// `first` is the line's first byte when it has one.
struct LineSpan {
    qint64 start;
    qint64 end;
    LineEnd lineEnd;
    char first = 0;

    qint64 length() const { return end - start; }
    // The length with the line end.
    qint64 fullLength() const { return end - start + lineEndLength(lineEnd); }
};

// Marks the line-end characters of `blocks` blocks of 64 bytes: bit i of lf[b] (of cr[b]) is
// set when byte 64 b + i is an LF (a CR). Uses the widest vector unit the processor has.
void markLineBreaks(const char* bytes, qsizetype blocks, std::uint64_t* lf, std::uint64_t* cr);

// Splits content that arrives in pieces (a file read through a buffer) into lines that end at
// LF, CR LF or a lone CR; a last line without a line end counts too, empty content has no line.
// Offsets count from the start of the content. The bytes are looked at once, 64 at a time,
// whatever the mix of line ends.
class LineSplitter {
public:
    // Calls visit(const LineSpan&) for every line that ends within these bytes.
    template <class Visit> void feed(QByteArrayView bytes, Visit&& visit);
    // The content ends: the line still open, if any, ends here.
    template <class Visit> void finish(Visit&& visit);

private:
    template <class Visit>
    Q_ALWAYS_INLINE void endLine(qint64 end, LineEnd lineEnd, qint64 next, Visit& visit) {
        visit(LineSpan{m_lineStart, end, lineEnd, m_first});
        m_lineStart = next;
    }
    // Ends the line at the line-end character at `at` (within `bytes`); returns where the next
    // line starts, or -1 for a CR that the next bytes decide.
    template <class Visit>
    Q_ALWAYS_INLINE qsizetype endLineAt(QByteArrayView bytes, qsizetype at, Visit& visit);

    qint64 m_offset = 0;      // of the next byte fed
    qint64 m_lineStart = 0;   // of the line still open
    char m_first = 0;         // its first byte
    bool m_crPending = false; // the bytes fed so far end in a CR that may begin a CR LF
};

template <class Visit>
Q_ALWAYS_INLINE qsizetype LineSplitter::endLineAt(QByteArrayView bytes, qsizetype at,
                                                  Visit& visit) {
    LineEnd lineEnd = LineEnd::Lf;
    qsizetype next = at + 1;
    if (bytes[at] == '\r') {
        if (next == bytes.size())
            return -1;
        if (bytes[next] == '\n') {
            lineEnd = LineEnd::CrLf;
            ++next;
        } else {
            lineEnd = LineEnd::Cr;
        }
    }
    endLine(m_offset + at, lineEnd, m_offset + next, visit);
    if (next < bytes.size())
        m_first = bytes[next];
    return next;
}

template <class Visit> void LineSplitter::feed(QByteArrayView bytes, Visit&& visit) {
    const qsizetype size = bytes.size();
    if (size == 0)
        return;
    qsizetype next = 0; // where the line still open starts, within these bytes
    if (m_crPending) {
        m_crPending = false;
        const bool crlf = bytes[0] == '\n';
        endLine(m_offset - 1, crlf ? LineEnd::CrLf : LineEnd::Cr, m_offset + (crlf ? 1 : 0), visit);
        next = crlf ? 1 : 0;
    }
    if (m_lineStart == m_offset + next && next < size)
        m_first = bytes[next];
    // The bytes go 4 KiB at a time through the vector unit, then bit by bit through the lines.
    constexpr qsizetype kBlocks = 64;
    std::uint64_t lfs[kBlocks];
    std::uint64_t crs[kBlocks];
    qsizetype block = 0;
    while (next >= 0 && block + 64 <= size) {
        const qsizetype blocks = std::min(kBlocks, (size - block) / 64);
        markLineBreaks(bytes.data() + block, blocks, lfs, crs);
        for (qsizetype b = 0; b < blocks && next >= 0; ++b, block += 64) {
            for (std::uint64_t breaks = lfs[b] | crs[b]; breaks != 0; breaks &= breaks - 1) {
                const qsizetype at = block + std::countr_zero(breaks);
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
    for (qsizetype at = std::max(block, next); next >= 0 && at < size; ++at) {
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
template <class Visit> void forEachLine(QByteArrayView content, Visit&& visit) {
    LineSplitter splitter;
    splitter.feed(content, visit);
    splitter.finish(visit);
}

// Finds the first line end of content that arrives in pieces; only the bytes up to it are
// looked at.
class FirstLineEnd {
public:
    void feed(QByteArrayView bytes) {
        if (m_found != LineEnd::None || bytes.isEmpty())
            return;
        if (m_crPending) {
            m_found = bytes[0] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
            return;
        }
        const auto end =
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
        if (end == bytes.end())
            return;
        if (*end == '\n')
            m_found = LineEnd::Lf;
        else if (end + 1 == bytes.end())
            m_crPending = true;
        else
            m_found = end[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    // The line end found; None when the content fed so far has none.
    LineEnd found() const {
        return m_crPending && m_found == LineEnd::None ? LineEnd::Cr : m_found;
    }

private:
    LineEnd m_found = LineEnd::None;
    bool m_crPending = false; // the content fed so far ends in its first CR
};

// The first line end of the content; None when it has none.
inline LineEnd firstLineEnd(QByteArrayView content) {
    FirstLineEnd first;
    first.feed(content);
    return first.found();
}

} // namespace fp::sites
