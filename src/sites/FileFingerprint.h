#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace fp::sites {

// What a file held when it was read: its size and the SHA-256 of its bytes. Equal
// fingerprints mean the same content; a file that was never read has the empty fingerprint,
// which equals no content.
struct FileFingerprint {
    qint64 size = -1;
    QByteArray sha256;

    static FileFingerprint of(QByteArrayView content);
    bool operator==(const FileFingerprint&) const = default;
};

} // namespace fp::sites
