// An Opera hotlist: the collect pass, the process pass's test, and every entry through the
// filter.
#include "ImportFuzzing.h"
#include "import/OperaHotlist.h"

#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<Bookmark> entries;
    collectOperaEntries(content, [&](Bookmark&& entry) { entries.append(std::move(entry)); });
    // Every collected entry was closed, so the process pass finds one.
    if (!entries.isEmpty())
        fuzz::require(hasOperaEntry(content));
    for (const Bookmark& entry : entries) {
        fuzz::require(!entry.url.contains(QLatin1Char('\n')) &&
                      !entry.name.contains(QLatin1Char('\n')));
        fuzz::filterCandidate(candidateFromUrl(entry.url), entry.name);
    }
    return 0;
}
