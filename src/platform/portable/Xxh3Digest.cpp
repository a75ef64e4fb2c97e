/*
 * Computes 128-bit XXH3 digests of byte content. A ContentDigest does it incrementally, fed with
 * add and read with value, while of does it in one call. Both give the same value for the same
 * bytes, returned as its low and high 64-bit halves.
 */
#include "platform/ContentDigest.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The library picks the widest vector unit of the processor at run time (AVX2, AVX-512).
#include <xxh_x86dispatch.h>
#endif

namespace fp::platform {

struct ContentDigest::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

ContentDigest::ContentDigest() : m_state(std::make_unique<State>()) {
    // XXH3_createState returns null when it cannot allocate, so that is reported as out of memory
    // before the state is used.
    if (!m_state->xxh)
        throw err::error(err::OutOfMemory);
    XXH3_128bits_reset(m_state->xxh);
}

ContentDigest::~ContentDigest() = default;

void ContentDigest::add(QByteArrayView bytes) {
    XXH3_128bits_update(m_state->xxh, bytes.data(), static_cast<size_t>(bytes.size()));
}

ContentDigest::Value ContentDigest::value() const {
    // Taking the digest leaves the state unchanged, so more bytes can still be added afterwards.
    const XXH128_hash_t hash = XXH3_128bits_digest(m_state->xxh);
    return {hash.low64, hash.high64};
}

ContentDigest::Value ContentDigest::of(QByteArrayView bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), static_cast<size_t>(bytes.size()));
    return {hash.low64, hash.high64};
}

} // namespace fp::platform
