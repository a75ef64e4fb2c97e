/*
 * Creates key pairs, detached signatures and signature checks with libsodium's crypto_sign
 * functions. The static_asserts tie those functions' sizes to the sizes declared for callers.
 * Every entry point makes sure libsodium has started first.
 */
#include "platform/ErrorNumbers.h"
#include "platform/Signature.h"

#include <sodium.h>

namespace fp::platform::signature {

namespace {

void initialiseOnce() {
    // sodium_init runs during the first call only. A failure is remembered, so every later call
    // throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw RuntimeError(err::InvalidProcedureCall,
                           QStringLiteral("The signature library could not start"));
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

static_assert(PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(SignatureBytes == crypto_sign_BYTES);

KeyPair generateKeyPair() {
    initialiseOnce();
    KeyPair pair{QByteArray(PublicKeyBytes, '\0'), QByteArray(SecretKeyBytes, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray signDetached(const QByteArray& message, const QByteArray& secretKey) {
    initialiseOnce();
    // A key of the wrong size throws here, whereas verifyDetached returns false for wrong sizes.
    if (secretKey.size() != SecretKeyBytes)
        throw err::error(err::InvalidProcedureCall);
    QByteArray signature(SignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         bytes(message), static_cast<unsigned long long>(message.size()),
                         bytes(secretKey));
    return signature;
}

bool verifyDetached(const QByteArray& message, const QByteArray& signature,
                    const QByteArray& publicKey) {
    initialiseOnce();
    if (signature.size() != SignatureBytes || publicKey.size() != PublicKeyBytes)
        return false;
    // libsodium returns 0 only when the signature matches both the message and the key.
    return crypto_sign_verify_detached(bytes(signature), bytes(message),
                                       static_cast<unsigned long long>(message.size()),
                                       bytes(publicKey)) == 0;
}

} // namespace fp::platform::signature
