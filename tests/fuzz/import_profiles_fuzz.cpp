// A Mozilla profiles.ini: the default profile it names is a folder below the one the file
// lies in, or an absolute one, or none.
#include "ImportFuzzing.h"
#include "import/MozillaProfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fp::bookmarks;
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString folder =
        defaultProfileFolder(content, QStringLiteral("/home/u/.mozilla/firefox"));
    fuzz::require(folder.isEmpty() || folder.startsWith(QLatin1Char('/')));
    return 0;
}
