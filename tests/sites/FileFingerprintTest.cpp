#include "sites/FileFingerprint.h"

#include <gtest/gtest.h>

namespace fp::sites {
namespace {

using Stamp = FileFingerprint::Stamp;
using Verdict = FileFingerprint::Verdict;

constexpr qint64 kSecond = 1'000'000'000;

// When a file's stamp answers on its own, and when only its bytes can: a file system keeps
// time in steps, so a change right after the stamp was taken can leave the same times.
TEST(FileFingerprint, TheStampDecidesOnlyOnceTheFileHasSettled) {
    const Stamp settled{1, 100, 4096, 1000 * kSecond, 1000 * kSecond};
    const qint64 later = 1010 * kSecond;
    Stamp touched = settled;
    touched.modifiedNs += kSecond;
    touched.changedNs += kSecond;
    Stamp replaced = settled;
    replaced.inode = 101;
    Stamp longer = settled;
    longer.size += 1;
    longer.changedNs += kSecond;
    struct Case {
        const char* what;
        Stamp taken;
        qint64 takenAt;
        Stamp now;
        Verdict verdict;
    };
    const Case cases[] = {
        {"unchanged, settled", settled, later, settled, Verdict::Same},
        {"unchanged, taken within a time step of its change", settled,
         settled.changedNs + kSecond / 1000, settled, Verdict::CompareDigests},
        {"other size", settled, later, longer, Verdict::Changed},
        {"same size, new times", settled, later, touched, Verdict::CompareDigests},
        {"same size, another file", settled, later, replaced, Verdict::CompareDigests},
        {"modified in the future",
         {1, 100, 4096, 2000 * kSecond, 1000 * kSecond},
         later,
         {1, 100, 4096, 2000 * kSecond, 1000 * kSecond},
         Verdict::CompareDigests},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileFingerprint fingerprint(c.taken, 4096, {1, 2}, c.takenAt);
        EXPECT_EQ(fingerprint.judge(c.now), c.verdict);
    }
}

TEST(FileFingerprint, AFileNeverReadMatchesNothing) {
    const FileFingerprint never;
    EXPECT_TRUE(never.isEmpty());
    EXPECT_EQ(never.judge({}), Verdict::Changed);
    EXPECT_EQ(never.judge({1, 1, 0, 0, 0}), Verdict::Changed);
}

// Bytes that a digest found unchanged under a new stamp let that stamp answer next time.
TEST(FileFingerprint, ARestampedFingerprintAnswersFromTheNewStamp) {
    const Stamp old{1, 100, 10, 5 * kSecond, 5 * kSecond};
    FileFingerprint fingerprint(old, 10, {3, 4}, 6 * kSecond);
    const Stamp touched{1, 100, 10, 7 * kSecond, 7 * kSecond};
    ASSERT_EQ(fingerprint.judge(touched), Verdict::CompareDigests);
    fingerprint.restamp(touched, 20 * kSecond);
    EXPECT_EQ(fingerprint.judge(touched), Verdict::Same);
    EXPECT_EQ(fingerprint.judge(old), Verdict::CompareDigests);
}

} // namespace
} // namespace fp::sites
