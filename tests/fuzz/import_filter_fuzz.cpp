// The candidate filter: the entry rule, a search from any start position, and numeric
// addresses, on any text.
#include "ImportFuzzing.h"
#include "import/BookmarkText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    if (size < 2)
        return 0;
    // The first byte picks where the search starts and the ending it starts from.
    const int start = data[0] % 64;
    const std::int16_t index = static_cast<std::int16_t>(data[1] % (kFirstDomainIndex + 1));
    const QString candidate = decodeText(
        QByteArrayView(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2)));

    fuzz::filterCandidate(candidate, QStringLiteral("comment"));

    fuzz::CheckingSink sink;
    NullImportView view;
    CandidateFilter filter(sink, view);
    filter.DomainIndex = index;
    filter.CurrentSite = candidate;
    filter.CheckString(start, QString(kSupportedDomains[static_cast<size_t>(index)]),
                       filter.CurrentSite);
    fuzz::require(filter.DomainIndex >= 0 && filter.DomainIndex <= index);
    filter.Numerical_IP(candidate);
    return 0;
}
