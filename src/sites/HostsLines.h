#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace fp::sites {

enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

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
    qint64 fullLength() const { return end - start + lineEndBytes(lineEnd).size(); }
};

// Splits content that arrives in pieces (a file read through a buffer) into lines that end at
// LF, CR LF or a lone CR; a last line without a line end counts too, empty content has no line.
// Offsets count from the start of the content. Every byte is looked at a bounded number of times,
// whatever the mix of line ends.
class LineSplitter {
public:
    // Calls visit(const LineSpan&) for every line that ends within these bytes.
    template <class Visit> void feed(QByteArrayView bytes, Visit&& visit);
    // The content ends: the line still open, if any, ends here.
    template <class Visit> void finish(Visit&& visit);

private:
    template <class Visit> void endLine(qint64 end, LineEnd lineEnd, qint64 next, Visit& visit) {
        visit(LineSpan{m_lineStart, end, lineEnd, m_first});
        m_lineStart = next;
    }

    qint64 m_offset = 0;    // of the next byte fed
    qint64 m_lineStart = 0; // of the line still open
    char m_first = 0;       // its first byte
    bool m_crPending = false; // the bytes fed so far end in a CR that may begin a CR LF
};

template <class Visit> void LineSplitter::feed(QByteArrayView bytes, Visit&& visit) {
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    if (size == 0)
        return;
    qsizetype at = 0;
    if (m_crPending) {
        m_crPending = false;
        if (data[0] == '\n') {
            endLine(m_offset - 1, LineEnd::CrLf, m_offset + 1, visit);
            at = 1;
        } else {
            endLine(m_offset - 1, LineEnd::Cr, m_offset, visit);
        }
    }
    // Where the next LF and CR are, found once each: a search starts only where the last one
    // ended, so no byte is searched twice.
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    const auto find = [&](char c, qsizetype& cached) {
        if (cached < at) {
            const void* found = std::memchr(data + at, c, static_cast<size_t>(size - at));
            cached = found ? static_cast<const char*>(found) - data : size;
        }
        return cached;
    };
    while (at < size) {
        if (m_lineStart == m_offset + at)
            m_first = data[at];
        const qsizetype lf = find('\n', nextLf);
        const qsizetype cr = find('\r', nextCr);
        if (lf == size && cr == size)
            break;
        if (lf < cr) {
            endLine(m_offset + lf, LineEnd::Lf, m_offset + lf + 1, visit);
            at = lf + 1;
        } else if (cr + 1 == size) {
            m_crPending = true;
            at = size;
        } else if (data[cr + 1] == '\n') {
            endLine(m_offset + cr, LineEnd::CrLf, m_offset + cr + 2, visit);
            at = cr + 2;
        } else {
            endLine(m_offset + cr, LineEnd::Cr, m_offset + cr + 1, visit);
            at = cr + 1;
        }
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

// The first line end of the content; None when it has none.
inline LineEnd firstLineEnd(QByteArrayView content) {
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == '\n')
            return LineEnd::Lf;
        if (content[i] == '\r')
            return i + 1 < content.size() && content[i + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::None;
}

} // namespace fp::sites
