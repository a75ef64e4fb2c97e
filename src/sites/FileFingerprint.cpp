/*
 * Records a file's stamp, size and digest and judges a later stamp against them. A size change
 * means Changed, and a matching stamp means Same only when that stamp was allowed to decide.
 * Anything else asks for the digests to be compared.
 */
#include "sites/FileFingerprint.h"

namespace fp::sites {

FileFingerprint::FileFingerprint(const Stamp& stamp, qint64 size, const Digest& digest,
                                 qint64 takenAtNs)
    : m_size(size), m_digest(digest) {
    restamp(stamp, takenAtNs);
}

FileFingerprint FileFingerprint::handedOver(const Stamp& stamp, qint64 size, const Digest& digest,
                                            bool stampDecides) {
    FileFingerprint fingerprint;
    fingerprint.m_stamp = stamp;
    fingerprint.m_size = size;
    fingerprint.m_digest = digest;
    fingerprint.m_stampDecides = stampDecides && stamp.size == size;
    return fingerprint;
}

void FileFingerprint::restamp(const Stamp& now, qint64 takenAtNs) {
    m_stamp = now;
    // A stamp whose change or modification time lies within kStampSettlesNs of takenAtNs does not
    // decide, and equal stamps then still lead to comparing digests.
    m_stampDecides = now.size == m_size && now.changedNs + kStampSettlesNs < takenAtNs &&
                     now.modifiedNs + kStampSettlesNs < takenAtNs;
}

FileFingerprint::Verdict FileFingerprint::judge(const Stamp& now) const {
    if (isEmpty() || now.size != m_size)
        return Verdict::Changed;
    if (m_stampDecides && now == m_stamp)
        return Verdict::Same;
    return Verdict::CompareDigests;
}

} // namespace fp::sites
