/*
 * Finds link lines by a case-sensitive test for "A HREF=" or "a href=" and cuts each into a URL
 * and a name by quote positions and the closing anchor tag. Both walkers go through forEachLine:
 * collecting hands every link on, while the first-link search returns false from its callback
 * after one parsed line to end the walk. A malformed line throws out of either walk.
 */
#include "import/NetscapeBookmarks.h"

#include "platform/ErrorNumbers.h"

namespace fp::bookmarks {

namespace {

[[noreturn]] void malformedLink() {
    throw err::error(err::InvalidProcedureCall);
}

qsizetype nameEnd(QByteArrayView line, qsizetype from) {
    const qsizetype upper = line.indexOf("</A>", from);
    const qsizetype lower = line.indexOf("</a>", from);
    // The nearer of the two spellings wins; -1 only when neither follows `from`.
    if (upper < 0)
        return lower;
    return lower < 0 ? upper : std::min(upper, lower);
}

} // namespace

bool isNetscapeLinkLine(QByteArrayView line) {
    return line.contains("A HREF=") || line.contains("a href=");
}

Bookmark parseNetscapeLink(QByteArrayView line) {
    const qsizetype open = line.indexOf('"');
    if (open < 0)
        malformedLink();
    // Searching from open + 2 makes close at least open + 2, so the URL slice is never shorter
    // than one character.
    const qsizetype close = line.indexOf('"', open + 2);
    if (close < 0)
        malformedLink();
    // The last `">` of the line is taken, so the name starts after the final tag opened before it.
    const qsizetype nameMarker = line.lastIndexOf("\">");
    if (nameMarker < 0)
        malformedLink();
    const qsizetype nameStart = nameMarker + 2;
    const qsizetype end = nameEnd(line, nameStart);
    if (end < 0)
        malformedLink();
    return {decodeText(line.sliced(open + 1, close - open - 1)),
            decodeText(line.sliced(nameStart, end - nameStart))};
}

void collectNetscapeLinks(QByteArrayView content, const std::function<void(Bookmark&&)>& found) {
    forEachLine(content, [&](QByteArrayView line) {
        if (isNetscapeLinkLine(line))
            found(parseNetscapeLink(line));
        return true;
    });
}

std::optional<Bookmark> firstNetscapeLink(QByteArrayView content) {
    std::optional<Bookmark> first;
    forEachLine(content, [&](QByteArrayView line) {
        if (!isNetscapeLinkLine(line))
            return true;
        first = parseNetscapeLink(line);
        return false;
    });
    return first;
}

} // namespace fp::bookmarks
