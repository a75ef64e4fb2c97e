// A Chromium "Bookmarks" document: every bookmark it yields, through the filter; a damaged
// document is refused with the failure the run reports, never anything else.
#include "ImportFuzzing.h"
#include "import/ChromiumBookmarks.h"
#include "platform/RuntimeError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<Bookmark> bookmarks;
    try {
        bookmarks = chromiumBookmarks(content, QStringLiteral("Bookmarks"));
    } catch (const fp::RuntimeError& failure) {
        fuzz::require(failure.number() == 321);
        return 0;
    }
    for (const Bookmark& bookmark : bookmarks) {
        fuzz::require(!bookmark.url.isEmpty());
        fuzz::filterCandidate(candidateFromUrl(bookmark.url), bookmark.name);
    }
    // The profile name taken from a "Local State" document never leaves its folder.
    const QString profile = lastUsedProfile(content);
    fuzz::require(!profile.isEmpty() && !profile.contains(QLatin1Char('/')) &&
                  profile != QLatin1String("..") && profile != QLatin1String("."));
    return 0;
}
