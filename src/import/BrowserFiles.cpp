/*
 * Opens and reads browser files under a size limit. A file found under the home folder is opened
 * so that no link leads out of it, while one the user chose is opened as a regular file.
 * readBrowserFile reads a file whole, and browserFilePieces hands out a reader that counts the
 * bytes as it goes.
 */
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

namespace {

RuntimeError tooLarge(const QString& path, qint64 limit) {
    return RuntimeError(err::PathFileAccessError,
                        QStringLiteral("%1: %2 is larger than %3 MB and is not read")
                            .arg(err::description(err::PathFileAccessError), path)
                            .arg(limit / (1024 * 1024)));
}

} // namespace

QByteArray readBrowserFile(const QString& path, Found found, qint64 limit) {
    platform::files::OpenedFile file = openBrowserFile(path, found);
    std::optional<QByteArray> content = file.readUpTo(limit);
    // An empty result from readUpTo means the file held more than limit bytes.
    if (!content)
        throw tooLarge(path, limit);
    return *std::move(content);
}

std::function<qsizetype(char* buffer, qsizetype capacity)>
browserFilePieces(platform::files::OpenedFile& file, const QString& path, qint64 limit) {
    if (file.size() > limit)
        throw tooLarge(path, limit);
    // Counted while reading too: a file that grows meanwhile is refused as well.
    return [&file, path, limit, read = qint64(0)](char* buffer, qsizetype capacity) mutable {
        const qsizetype got = file.read(buffer, capacity);
        read += got;
        // The call that crosses the limit fails the whole read, even though its bytes are already
        // in the buffer.
        if (read > limit)
            throw tooLarge(path, limit);
        return got;
    };
}

} // namespace fp::bookmarks
