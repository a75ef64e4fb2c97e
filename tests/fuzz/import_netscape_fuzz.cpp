// A Netscape bookmark file: both passes' reading, and every link through the filter.
#include "ImportFuzzing.h"
#include "import/NetscapeBookmarks.h"
#include "platform/RuntimeError.h"

#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<Bookmark> links;
    bool complete = true;
    try {
        collectNetscapeLinks(content, [&](Bookmark&& link) { links.append(std::move(link)); });
    } catch (const fp::RuntimeError&) {
        complete = false;
    }
    std::optional<Bookmark> first;
    try {
        first = firstNetscapeLink(content);
    } catch (const fp::RuntimeError&) {
        // A malformed first link fails both passes, and the collect pass gathers nothing.
        fuzz::require(links.isEmpty() && !complete);
    }
    if (!links.isEmpty())
        fuzz::require(first && *first == links.first());
    for (const Bookmark& link : links)
        fuzz::filterCandidate(candidateFromUrl(link.url), link.name);
    return 0;
}
