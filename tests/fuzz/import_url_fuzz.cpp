// A favorite (.url) file: its lines, URLs, comment and start-page form, through the filter.
#include "ImportFuzzing.h"
#include "import/BookmarkText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The comment comes from at most the first 255 bytes of the input, fewer when it is shorter,
    // and the check after it requires that no '/' is left in it.
    const QString comment =
        favoriteComment(decodeText(content.first(std::min<qsizetype>(content.size(), 255))));
    fuzz::require(!comment.contains(QLatin1Char('/')));
    forEachLine(content, [&](QByteArrayView line) {
        fuzz::require(!line.contains('\n'));
        // Each URL line goes through the filter twice: once as its own candidate with the
        // favorite's comment, once in its start-page form under "Homepage".
        if (const std::optional<QString> url = shortcutUrl(line)) {
            fuzz::filterCandidate(candidateFromUrl(*url), comment);
            fuzz::filterCandidate(startPageCandidate(*url), QStringLiteral("Homepage"));
        }
        return true;
    });
    return 0;
}
