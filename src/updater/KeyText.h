#pragma once

#include <optional>
#include <string>
#include <vector>

// Keys and signatures as the updater and the signing tool read and write them: keys as
// base64 text (libsodium's original variant), signatures as their 64 raw bytes.
namespace fp::updater {

using Bytes = std::vector<unsigned char>;

// Starts libsodium; false when it cannot.
bool startSodium();

std::string toBase64(const Bytes& bytes);
// The bytes of a base64 text, which must decode to exactly `size` bytes; surrounding white
// space is ignored.
std::optional<Bytes> fromBase64(const std::string& text, std::size_t size);

// A whole file, refused when larger than `limit` bytes or unreadable.
std::optional<Bytes> readFile(const std::string& path, std::size_t limit);
// Writes a whole file anew with the given mode; false on any failure.
bool writeFile(const std::string& path, const Bytes& bytes, unsigned mode);

} // namespace fp::updater
