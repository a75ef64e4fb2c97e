// The version comparison: a total order by character codes. Any two texts compare without a
// crash, the order is antisymmetric, equal texts are equal, a text is greater than any of
// its beginnings, and "newer" means greater.
#include "update/Version.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property does not hold: %s\n", what);
        std::abort();
    }
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fp::update;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString left = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString right =
        split < 0 ? QStringLiteral("3.0.0") : QString::fromUtf8(bytes.mid(split + 1));

    const int order = compareVersionText(left, right);
    check(sign(order) == -sign(compareVersionText(right, left)), "antisymmetric");
    check((order == 0) == (left == right), "equal exactly when the texts are");
    check(isNewerVersion(left, right) == (order > 0), "newer means greater");
    check(compareVersionText(left, left) == 0, "reflexive");
    if (!left.isEmpty())
        check(compareVersionText(left, left.chopped(1)) > 0, "longer than its beginning");
    return 0;
}
