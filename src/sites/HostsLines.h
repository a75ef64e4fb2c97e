#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace fp::sites {

enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

// One line of the hosts file: the bytes [start, end) and the line end that follows them.
struct LineSpan {
    qsizetype start;
    qsizetype end;
    LineEnd lineEnd;
};

// Calls visit(LineSpan) for every line of the content, in order. Lines end at LF, CR LF or a
// lone CR; a last line without a line end counts too, an empty content has no line.
template <class Visit> void forEachLine(QByteArrayView content, Visit&& visit) {
    const char* data = content.data();
    const qsizetype size = content.size();
    qsizetype start = 0;
    while (start < size) {
        const void* lfFound = std::memchr(data + start, '\n', static_cast<size_t>(size - start));
        const qsizetype lf = lfFound ? static_cast<const char*>(lfFound) - data : size;
        const void* crFound = std::memchr(data + start, '\r', static_cast<size_t>(lf - start));
        const qsizetype cr = crFound ? static_cast<const char*>(crFound) - data : -1;
        LineSpan line{start, lf, LineEnd::None};
        if (cr >= 0 && (cr < lf - 1 || !lfFound)) {
            line = {start, cr, LineEnd::Cr}; // a lone CR
        } else if (lfFound) {
            const bool crlf = cr >= 0 && cr == lf - 1;
            line = {start, crlf ? lf - 1 : lf, crlf ? LineEnd::CrLf : LineEnd::Lf};
        }
        visit(line);
        start = line.lineEnd == LineEnd::None   ? size
                : line.lineEnd == LineEnd::CrLf ? line.end + 2
                                                : line.end + 1;
    }
}

} // namespace fp::sites
