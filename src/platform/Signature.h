#pragma once

#include <QByteArray>

// Ed25519 detached signatures in libsodium's format: a public key of 32 bytes, a secret key
// of 64 bytes, a signature of 64 bytes.
namespace fp::platform::signature {

inline constexpr int PublicKeyBytes = 32;
inline constexpr int SecretKeyBytes = 64;
inline constexpr int SignatureBytes = 64;

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair generateKeyPair();
QByteArray signDetached(const QByteArray& message, const QByteArray& secretKey);
// False for a signature or key of the wrong size as for one that does not match.
bool verifyDetached(const QByteArray& message, const QByteArray& signature,
                    const QByteArray& publicKey);

} // namespace fp::platform::signature
