#include "import/ChromiumBookmarks.h"

#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace fp::bookmarks {

namespace {

constexpr const char* kRoots[] = {"bookmark_bar", "other", "synced"};
const QString kDefaultProfile = QStringLiteral("Default");

// Depth first through a root's children, without recursion.
void collectBelow(const QJsonObject& root, QList<Bookmark>& found) {
    struct Level {
        QJsonArray children;
        qsizetype next;
    };
    QList<Level> stack{{root.value(QLatin1String("children")).toArray(), 0}};
    while (!stack.isEmpty()) {
        if (stack.last().next == stack.last().children.size()) {
            stack.removeLast();
            continue;
        }
        const QJsonObject node = stack.last().children.at(stack.last().next++).toObject();
        const QString type = node.value(QLatin1String("type")).toString();
        if (type == QLatin1String("url")) {
            const QString url = node.value(QLatin1String("url")).toString();
            if (!url.isEmpty())
                found.append({url, node.value(QLatin1String("name")).toString()});
        } else if (type == QLatin1String("folder")) {
            stack.append({node.value(QLatin1String("children")).toArray(), 0});
        }
    }
}

// A profile's name as a single folder name: never a path that leads elsewhere.
bool isFolderName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// "Local State" of a browser with many profiles and extensions runs to a few hundred KB.
constexpr qint64 kMaxLocalStateBytes = 16LL * 1024 * 1024;

QString profileOf(const QString& browserFolder) {
    const QString localState = platform::joinPath(browserFolder, QStringLiteral("Local State"));
    if (!platform::files::isPresent(localState))
        return kDefaultProfile;
    try {
        return lastUsedProfile(readBrowserFile(localState, Found::InHome, kMaxLocalStateBytes));
    } catch (const RuntimeError&) {
        return kDefaultProfile;
    }
}

} // namespace

QList<Bookmark> chromiumBookmarks(QByteArrayView json, const QString& source) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw RuntimeError(
            err::InvalidFileFormat,
            QStringLiteral("%1: %2 is damaged (%3 at byte %4)")
                .arg(err::description(err::InvalidFileFormat), source, error.errorString())
                .arg(error.offset));
    const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
    QList<Bookmark> found;
    for (const char* root : kRoots)
        collectBelow(roots.value(QLatin1String(root)).toObject(), found);
    return found;
}

QString lastUsedProfile(QByteArrayView localState) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(localState.data(), localState.size()));
    const QString lastUsed = document.object()
                                 .value(QLatin1String("profile"))
                                 .toObject()
                                 .value(QLatin1String("last_used"))
                                 .toString();
    return isFolderName(lastUsed) ? lastUsed : kDefaultProfile;
}

QStringList findChromiumBookmarkFiles() {
    QStringList files;
    for (const BrowserPlace& browser : kChromiumBrowsers) {
        const QString folder = inHome(browser.folder);
        if (!platform::files::folderExists(folder))
            continue;
        QString bookmarks = platform::joinPath(platform::joinPath(folder, profileOf(folder)),
                                               QStringLiteral("Bookmarks"));
        // A last used profile that has gone (removed since) leaves the default one.
        if (!platform::files::isPresent(bookmarks))
            bookmarks = platform::joinPath(platform::joinPath(folder, kDefaultProfile),
                                           QStringLiteral("Bookmarks"));
        if (platform::files::isPresent(bookmarks))
            files.append(bookmarks);
    }
    return files;
}

QString findOperaBookmarkFile() {
    const QString bookmarks = inHome(kOperaBookmarks);
    return platform::files::isPresent(bookmarks) ? bookmarks : QString();
}

QList<Bookmark> readChromiumBookmarks(const QString& path, Found found) {
    return chromiumBookmarks(readBrowserFile(path, found), path);
}

} // namespace fp::bookmarks
