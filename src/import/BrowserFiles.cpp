#include "import/BrowserFiles.h"

#include "platform/ErrorNumbers.h"
#include "platform/Paths.h"

namespace fp::bookmarks {

QString inHome(const char* folder) {
    return platform::joinPath(platform::homeFolder(), QString::fromUtf8(folder));
}

platform::files::OpenedFile openBrowserFile(const QString& path, Found found) {
    if (found == Found::InHome)
        return platform::files::openInside(path, platform::homeFolder());
    return platform::files::openRegular(path);
}

QByteArray readBrowserFile(const QString& path, Found found, qint64 limit) {
    platform::files::OpenedFile file = openBrowserFile(path, found);
    std::optional<QByteArray> content = file.readUpTo(limit);
    if (!content)
        throw RuntimeError(err::PathFileAccessError,
                           QStringLiteral("%1: %2 is larger than %3 MB and is not read")
                               .arg(err::description(err::PathFileAccessError), path)
                               .arg(limit / (1024 * 1024)));
    return *std::move(content);
}

} // namespace fp::bookmarks
