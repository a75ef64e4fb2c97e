// The .reg hive reader and writer: any input reads without failing; what the program writes
// reads back, undamaged, as the same tree; and writing it again gives the same bytes.
#include "FuzzCheck.h"
#include "platform/linux/RegHive.h"

#include <utility>
#include <vector>

using fp::platform::HiveKey;
using fp::platform::RegHive;

namespace {

bool sameTree(const HiveKey& a, const HiveKey& b) {
    std::vector<std::pair<const HiveKey*, const HiveKey*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->name() != y->name() || x->subKeys().size() != y->subKeys().size() ||
            x->values().size() != y->values().size())
            return false;
        for (size_t i = 0; i < x->values().size(); ++i) {
            const auto& u = x->values()[i];
            const auto& v = y->values()[i];
            if (u.name != v.name || u.type != v.type || u.data != v.data)
                return false;
        }
        for (size_t i = 0; i < x->subKeys().size(); ++i)
            pending.emplace_back(x->subKeys()[i].get(), y->subKeys()[i].get());
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    const RegHive hive = RegHive::parse(
        QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    FUZZ_CHECK(hive.isDamaged() == !hive.damage().isEmpty());
    const QByteArray written = hive.toBytes();
    const RegHive reread = RegHive::parse(written);
    FUZZ_CHECK(!reread.isDamaged());
    FUZZ_CHECK(sameTree(hive.top(), reread.top()));
    FUZZ_CHECK(reread.toBytes() == written);
    return 0;
}
