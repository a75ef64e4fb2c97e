#include "sites/FileFingerprint.h"

#include <QCryptographicHash>

namespace fp::sites {

FileFingerprint FileFingerprint::of(QByteArrayView content) {
    return {content.size(), QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

} // namespace fp::sites
