// fleetpath-sign: makes the vendor's key pair and signs release files for the updater.
//
//   fleetpath-sign keygen SECRET_KEY_FILE     writes a new secret key (base64, mode 0600) and
//                                             prints its public key (base64)
//   fleetpath-sign public SECRET_KEY_FILE     prints the public key of a secret key
//   fleetpath-sign sign SECRET_KEY_FILE FILE  writes FILE.sig: the 64-byte detached signature
//   fleetpath-sign verify PUBLIC_KEY FILE SIGNATURE_FILE
//                                             exit status 0 when the signature verifies

#include "KeyText.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace fp::updater {

namespace {

// A cap of 4 GiB (4 << 30 bytes) on files to sign or verify, since readFile holds the whole file
// in memory.
constexpr std::size_t kFileLimit = std::size_t{4} << 30;

int usage() {
    std::fputs("usage: fleetpath-sign keygen SECRET_KEY_FILE\n"
               "       fleetpath-sign public SECRET_KEY_FILE\n"
               "       fleetpath-sign sign SECRET_KEY_FILE FILE\n"
               "       fleetpath-sign verify PUBLIC_KEY FILE SIGNATURE_FILE\n",
               stderr);
    // Exit status 64, the usage-error code of sysexits.h, keeps bad arguments apart from the
    // failures that return 1.
    return 64;
}

int fail(const char* message) {
    std::fprintf(stderr, "fleetpath-sign: %s\n", message);
    return 1;
}

std::optional<Bytes> readSecretKey(const char* path) {
    // A base64 secret key with its newline fits well within 1024 bytes, so anything larger is
    // refused before decoding.
    const std::optional<Bytes> text = readFile(path, 1024);
    if (!text)
        return std::nullopt;
    // fromBase64 demands exactly crypto_sign_SECRETKEYBYTES bytes, so a truncated file or a public
    // key file gives nullopt.
    return fromBase64(std::string(text->begin(), text->end()), crypto_sign_SECRETKEYBYTES);
}

Bytes publicKeyOf(const Bytes& secretKey) {
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES);
    // An Ed25519 secret key in libsodium carries its public key, which this call extracts.
    crypto_sign_ed25519_sk_to_pk(publicKey.data(), secretKey.data());
    return publicKey;
}

int keygen(const char* secretPath) {
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES);
    Bytes secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    // The newline is harmless on reading, because fromBase64 skips white space.
    const std::string text = toBase64(secretKey) + "\n";
    // Only the base64 text is needed from here on, so the raw key bytes are wiped.
    sodium_memzero(secretKey.data(), secretKey.size());
    // The public key is printed only after the secret key has been written, so a failed write
    // prints no key.
    if (!writeFile(secretPath, Bytes(text.begin(), text.end()), 0600))
        return fail("cannot write the secret key file");
    std::printf("%s\n", toBase64(publicKey).c_str());
    return 0;
}

int printPublic(const char* secretPath) {
    const std::optional<Bytes> secretKey = readSecretKey(secretPath);
    if (!secretKey)
        return fail("the secret key file cannot be read");
    std::printf("%s\n", toBase64(publicKeyOf(*secretKey)).c_str());
    return 0;
}

int sign(const char* secretPath, const char* file) {
    const std::optional<Bytes> secretKey = readSecretKey(secretPath);
    if (!secretKey)
        return fail("the secret key file cannot be read");
    const std::optional<Bytes> message = readFile(file, kFileLimit);
    if (!message)
        return fail("the file to sign cannot be read");
    Bytes signature(crypto_sign_BYTES);
    // A detached signature holds crypto_sign_BYTES (64) bytes and not the message itself; the
    // length output is not wanted, hence nullptr.
    crypto_sign_detached(signature.data(), nullptr, message->data(), message->size(),
                         secretKey->data());
    // The signature lands beside the signed file as FILE.sig and replaces any file of that name.
    if (!writeFile(std::string(file) + ".sig", signature, 0644))
        return fail("cannot write the signature file");
    return 0;
}

int verify(const char* publicText, const char* file, const char* signatureFile) {
    // The public key comes straight from the command-line text, not from a file.
    const std::optional<Bytes> publicKey = fromBase64(publicText, crypto_sign_PUBLICKEYBYTES);
    const std::optional<Bytes> message = readFile(file, kFileLimit);
    const std::optional<Bytes> signature = readFile(signatureFile, 4096);
    // All three inputs are read before any check, so a single message covers each failure; a
    // signature of any size other than 64 bytes is refused before verifying.
    if (!publicKey || !message || !signature || signature->size() != crypto_sign_BYTES)
        return fail("the key, the file or the signature cannot be read");
    if (crypto_sign_verify_detached(signature->data(), message->data(), message->size(),
                                    publicKey->data()) != 0)
        return fail("the signature does not match");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!startSodium())
        return fail("libsodium cannot start");
    // A missing command becomes an empty string, which matches no branch and ends in usage.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return keygen(argv[2]);
    if (command == "public" && argc == 3)
        return printPublic(argv[2]);
    if (command == "sign" && argc == 4)
        return sign(argv[2], argv[3]);
    if (command == "verify" && argc == 5)
        return verify(argv[2], argv[3], argv[4]);
    // Reached both for an unknown command and for a known command with the wrong argument count.
    return usage();
}

} // namespace fp::updater

int main(int argc, char** argv) {
    // The program's entry point must be the global main, so it forwards to the namespaced one.
    return fp::updater::main(argc, argv);
}
