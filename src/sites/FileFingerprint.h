#pragma once

#include "platform/ContentDigest.h"
#include "platform/FileReader.h"

namespace fp::sites {

// What a file held when the list was read from it or last written to it: the file's stamp
// (which file, its size and times) and a digest of the bytes. A file whose stamp still matches
// holds the same bytes, unless the stamp was taken so soon after the file's last change that
// another change could have kept the same times (file systems keep time in steps); then, and
// whenever the stamps differ but the size does not, the digests decide. A file that was never
// read has the empty fingerprint, which matches no content.
class FileFingerprint {
public:
    using Stamp = platform::files::FileStamp;
    using Digest = platform::ContentDigest::Value;

    // How long after a file's last change its stamp can still be shared by a later change.
    static constexpr qint64 kStampSettlesNs = 2'000'000'000;

    enum class Verdict { Same, Changed, CompareDigests };

    FileFingerprint() = default;
    // `size` bytes with this digest, read or written while the file had this stamp, at
    // `takenAtNs` on the wall clock. A stamp of another size than the bytes never decides.
    FileFingerprint(const Stamp& stamp, qint64 size, const Digest& digest, qint64 takenAtNs);
    // A fingerprint another process took and handed over: its stamp decides only where the
    // sender's did.
    static FileFingerprint handedOver(const Stamp& stamp, qint64 size, const Digest& digest,
                                      bool stampDecides);

    bool isEmpty() const { return m_size < 0; }
    qint64 size() const { return m_size; }
    const Digest& digest() const { return m_digest; }
    const Stamp& stamp() const { return m_stamp; }
    bool stampDecides() const { return m_stampDecides; }

    // What the file's stamp now says about its content.
    Verdict judge(const Stamp& now) const;
    // The bytes were found unchanged under a new stamp, which decides from now on when it may.
    void restamp(const Stamp& now, qint64 takenAtNs);

private:
    Stamp m_stamp;
    qint64 m_size = -1;
    Digest m_digest;
    bool m_stampDecides = false;
};

} // namespace fp::sites
