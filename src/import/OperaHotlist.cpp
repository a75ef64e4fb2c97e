#include "import/OperaHotlist.h"

namespace fp::bookmarks {

namespace {

// Opera 7 and later give every entry an "ID=" line before its name: a field of the entry,
// passed over like its name. Only the start of the line counts, so a URL holding "?ID=" still
// closes its entry.
bool isIdLine(QByteArrayView line) {
    return line.trimmed().startsWith("ID=");
}

// Walks the entries; visit(closingLine, name) for each closed entry, until it returns false.
template <class Visit> void forEachEntry(QByteArrayView content, Visit&& visit) {
    bool inEntry = false;
    QByteArrayView name;
    forEachLine(content, [&](QByteArrayView line) {
        if (!inEntry) {
            inEntry = line.contains("#URL");
            name = {};
            return true;
        }
        if (const qsizetype at = line.indexOf("NAME="); at >= 0) {
            name = line.sliced(at + 5);
            return true;
        }
        if (isIdLine(line))
            return true;
        inEntry = false;
        if (!visit(line, name))
            return false;
        // An entry left without a URL by the start of the next one does not hide that one.
        if (!line.contains("URL=") && line.contains("#URL")) {
            inEntry = true;
            name = {};
        }
        return true;
    });
}

} // namespace

void collectOperaEntries(QByteArrayView content, const std::function<void(Bookmark&&)>& found) {
    forEachEntry(content, [&](QByteArrayView closing, QByteArrayView name) {
        if (const qsizetype at = closing.indexOf("URL="); at >= 0)
            found({decodeText(closing.sliced(at + 4)), decodeText(name)});
        return true;
    });
}

bool hasOperaEntry(QByteArrayView content) {
    bool found = false;
    forEachEntry(content, [&](QByteArrayView, QByteArrayView) {
        found = true;
        return false;
    });
    return found;
}

} // namespace fp::bookmarks
