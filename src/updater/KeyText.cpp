/*
 * Wraps libsodium's base64 coding and POSIX file I/O for the signing tool and the updater.
 * toBase64 and fromBase64 turn raw key bytes into text in libsodium's original alphabet and back
 * again. readFile and writeFile move whole files into and out of memory, and both retry a call
 * that was interrupted by a signal (EINTR).
 */
#include "KeyText.h"

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::updater {

bool startSodium() {
    return sodium_init() >= 0;
}

std::string toBase64(const Bytes& bytes) {
    // sodium_base64_ENCODED_LEN counts the terminating NUL, so the string starts one byte longer
    // than the text; 64 bytes give 88 characters plus the NUL, a size of 89.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // Cuts at the NUL the encoder wrote, leaving exactly the base64 characters.
    text.resize(text.find('\0'));
    return text;
}

std::optional<Bytes> fromBase64(const std::string& text, std::size_t size) {
    // The spare byte lets a text that is one byte too long decode fully, so the length test
    // rejects it; a longer text makes the decoder itself fail.
    Bytes bytes(size + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // The listed white space is skipped by the decoder, and end must reach the end of the text, so
    // any other trailing characters refuse the input.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != size || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::optional<Bytes> readFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Bytes bytes;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The limit is checked before appending, so a file of exactly limit bytes is accepted, and
        // one larger is refused without being buffered.
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > limit) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return bytes;
}

bool writeFile(const std::string& path, const Bytes& bytes, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (put <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    // The result of close is returned because a write error can first appear there.
    return ::close(fd) == 0;
}

} // namespace fp::updater
