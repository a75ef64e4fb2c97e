/*
 * Fills the LF and CR bit masks that LineSplitter scans, one 64-bit word per character for each
 * 64-byte block. The implementation is chosen once: AVX2 or SSE2 on x86-64 under GCC or Clang, and
 * byte by byte elsewhere.
 */
#include "sites/LineBreaks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FP_LINE_BREAKS_X86
#endif

namespace fp::sites {

namespace {

#ifdef FP_LINE_BREAKS_X86

std::uint64_t maskOf(__m128i bytes, __m128i of) {
    // cmpeq sets each equal byte to 0xFF, and movemask packs the bytes' top bits into the low 16
    // bits. The value is widened to 64 bits so that the shifts by 32 and 48 keep their bits.
    return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, of)));
}

// Sixteen bytes at a time: every processor of this kind has SSE2.
void markWithSse2(const char* bytes, std::ptrdiff_t blocks, std::uint64_t* lf, std::uint64_t* cr) {
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i crs = _mm_set1_epi8('\r');
    for (std::ptrdiff_t b = 0; b < blocks; ++b, bytes += 64) {
        const auto* at = reinterpret_cast<const __m128i*>(bytes);
        const __m128i p0 = _mm_loadu_si128(at);
        const __m128i p1 = _mm_loadu_si128(at + 1);
        const __m128i p2 = _mm_loadu_si128(at + 2);
        const __m128i p3 = _mm_loadu_si128(at + 3);
        // The four 16-byte parts land at bits 0, 16, 32 and 48 of the block's word.
        lf[b] =
            maskOf(p0, lfs) | maskOf(p1, lfs) << 16 | maskOf(p2, lfs) << 32 | maskOf(p3, lfs) << 48;
        cr[b] =
            maskOf(p0, crs) | maskOf(p1, crs) << 16 | maskOf(p2, crs) << 32 | maskOf(p3, crs) << 48;
    }
}

// Thirty-two bytes at a time.
__attribute__((target("avx2"))) void markWithAvx2(const char* bytes, std::ptrdiff_t blocks,
                                                  std::uint64_t* lf, std::uint64_t* cr) {
    const __m256i lfs = _mm256_set1_epi8('\n');
    const __m256i crs = _mm256_set1_epi8('\r');
    const auto mask = [](__m256i part, __m256i of) __attribute__((target("avx2"))) {
        // The cast through uint32 stops a movemask whose bit 31 is set, a negative int, from
        // sign-extending into the high half.
        return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(part, of))));
    };
    for (std::ptrdiff_t b = 0; b < blocks; ++b, bytes += 64) {
        const auto* at = reinterpret_cast<const __m256i*>(bytes);
        const __m256i low = _mm256_loadu_si256(at);
        const __m256i high = _mm256_loadu_si256(at + 1);
        // The two 32-byte halves fill bits 0 to 31 and 32 to 63.
        lf[b] = mask(low, lfs) | mask(high, lfs) << 32;
        cr[b] = mask(low, crs) | mask(high, crs) << 32;
    }
}

#endif

// Referenced only when the x86 path is off, hence maybe_unused.
[[maybe_unused]] void markByteByByte(const char* bytes, std::ptrdiff_t blocks, std::uint64_t* lf,
                                     std::uint64_t* cr) {
    for (std::ptrdiff_t b = 0; b < blocks; ++b, bytes += 64) {
        lf[b] = 0;
        cr[b] = 0;
        for (int i = 0; i < 64; ++i) {
            lf[b] |= std::uint64_t(bytes[i] == '\n') << i;
            cr[b] |= std::uint64_t(bytes[i] == '\r') << i;
        }
    }
}

using Marker = void (*)(const char*, std::ptrdiff_t, std::uint64_t*, std::uint64_t*);

Marker bestMarker() {
#ifdef FP_LINE_BREAKS_X86
    // The processor is asked at run time, so one build runs with or without AVX2.
    return __builtin_cpu_supports("avx2") ? markWithAvx2 : markWithSse2;
#else
    return markByteByByte;
#endif
}

} // namespace

void markLineBreaks(const char* bytes, std::ptrdiff_t blocks, std::uint64_t* lf,
                    std::uint64_t* cr) {
    // A function-local static: the choice is made once, on the first call.
    static const Marker marker = bestMarker();
    marker(bytes, blocks, lf, cr);
}

} // namespace fp::sites
