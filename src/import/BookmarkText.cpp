#include "import/BookmarkText.h"

#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "sites/SingleSite.h"
#include "sites/SiteEntry.h"

namespace fp::bookmarks {

namespace {

// The length of "scheme://" when the text begins with one (a letter, then letters, digits,
// "+", "-" or "."); 0 otherwise, also for "://" further on, as in a query.
qsizetype schemeLength(const QString& text) {
    // A scheme must begin with an ASCII letter, so a leading non-ASCII letter gives 0 at once.
    if (text.isEmpty() || !text.front().isLetter() || text.front().unicode() > 0x7f)
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(':'))
            return QStringView(text).mid(i).startsWith(QLatin1String("://")) ? i + 3 : 0;
        const bool schemeChar = (c.unicode() < 0x80 && c.isLetterOrNumber()) ||
                                c == QLatin1Char('+') || c == QLatin1Char('-') ||
                                c == QLatin1Char('.');
        if (!schemeChar)
            return 0;
    }
    // Text with no colon has no scheme, so "localhost" gives 0.
    return 0;
}

constexpr qsizetype kHttpLength = 7;  // "http://"
constexpr qsizetype kHttpsLength = 8; // "https://"

// What follows a URL's scheme: its authority loses a "user@" part and a port, its path stays.
QString withoutUserAndPort(const QString& afterScheme) {
    const qsizetype slash = afterScheme.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? afterScheme : afterScheme.left(slash);
    const QString host = sites::dropUserAndPort(authority);
    if (host.size() == authority.size())
        return afterScheme;
    // The path, from the first "/" on, is put back behind the shortened host.
    return slash < 0 ? host : host + afterScheme.mid(slash);
}

} // namespace

QByteArray readBookmarkFile(const QString& path) {
    const platform::files::EntryKind kind = platform::files::entryKind(path);
    if (kind == platform::files::EntryKind::Folder || kind == platform::files::EntryKind::Other)
        throw err::error(err::PathFileAccessError);
    return platform::files::readAll(path);
}

QString decodeText(QByteArrayView bytes) {
    return sites::decodeLine(bytes);
}

QString candidateFromUrl(const QString& url) {
    if (url.startsWith(QLatin1Char('h')))
        return withoutUserAndPort(
            url.mid(url.size() > 4 && url[4] == QLatin1Char('s') ? kHttpsLength : kHttpLength));
    const qsizetype scheme = schemeLength(url);
    // Without "scheme://" there is no authority: "mailto:me@example.com" keeps its "@".
    return scheme == 0 ? url : withoutUserAndPort(url.mid(scheme));
}

QString startPageCandidate(const QString& startPage) {
    const qsizetype scheme = schemeLength(startPage);
    QString candidate = scheme == 0 ? startPage : withoutUserAndPort(startPage.mid(scheme));
    if (candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        candidate.remove(0, 4);
    return candidate;
}

QString favoriteComment(const QString& path) {
    // lastIndexOf gives -1 without a slash, so +1 takes the whole text; "dir/Site.url" gives
    // "Site", and a name without a dot stays whole.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

std::optional<QString> shortcutUrl(QByteArrayView line) {
    if (!line.startsWith("URL="))
        return std::nullopt;
    // Four bytes skip "URL="; the rest is decoded like any other piece of a line.
    return decodeText(line.sliced(4));
}

} // namespace fp::bookmarks
