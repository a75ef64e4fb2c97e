#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace fp::bookmarks {

// One bookmark of a Netscape or Opera file: its URL and its name, both as written.
struct Bookmark {
    QString url;
    QString name;
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// The bytes of a bookmark or favorite file. fp::RuntimeError when it cannot be read, and
// when the path names a folder, a pipe or a device, whose reading could block or never end.
QByteArray readBookmarkFile(const QString& path);

// Calls visit(line) for every line of the content, without its LF or CR LF (the last line
// may lack one); stops early when visit returns false.
template <class Visit> void forEachLine(QByteArrayView content, Visit&& visit) {
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        if (end > start && content[end - 1] == '\r')
            --end;
        if (!visit(content.sliced(start, end - start)))
            return;
        start = next;
    }
}

// Text of a piece of a line: UTF-8 where it is valid, else one character per byte, so that
// a file in another encoding still yields its ASCII host names.
QString decodeText(QByteArrayView bytes);

// The candidate of a bookmarked URL: one beginning with "h" loses "http://" or "https://"
// (seven or eight characters, by its fifth); any other loses its scheme up to "://" when it
// has one, and is otherwise taken as it stands. Where a scheme went, a "user@" part and a
// port go too: the host is what is looked up.
QString candidateFromUrl(const QString& url);

// The candidate of the start page: its scheme (with a "user@" part and a port) and a leading
// "www." removed.
QString startPageCandidate(const QString& startPage);

// The comment a favorite file gives its site: the file's name without its extension.
QString favoriteComment(const QString& path);

// The URL of a favorite file's line: the text after "URL=" when the line begins with it.
std::optional<QString> shortcutUrl(QByteArrayView line);

} // namespace fp::bookmarks
