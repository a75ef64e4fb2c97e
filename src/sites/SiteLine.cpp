#include "sites/SiteLine.h"

#include <cstdint>
#include <cstring>

namespace fp::sites {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isPlainAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Without an early way out, so that the loop goes through the vector unit.
bool isPlainAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

std::ptrdiff_t sizeOf(std::string_view text) {
    return static_cast<std::ptrdiff_t>(text.size());
}

// Where the marker starts when it ends the line (blanks may follow it); -1 when it does not.
std::ptrdiff_t markerAtEnd(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    constexpr std::size_t kLength = sizeof kMarker - 1;
    if (line.size() < kLength)
        return -1;
    // Compared eight bytes at a time, without a call: this runs on every line of the file.
    const char* at = line.data() + line.size() - kLength;
    std::uint64_t differs = 0;
    for (std::size_t i = 0; i + 8 <= kLength; i += 8) {
        std::uint64_t word;
        std::uint64_t expected;
        std::memcpy(&word, at + i, 8);
        std::memcpy(&expected, kMarker + i, 8);
        differs |= word ^ expected;
    }
    for (std::size_t i = kLength / 8 * 8; i < kLength; ++i)
        differs |= static_cast<unsigned char>(at[i] ^ kMarker[i]);
    return differs == 0 ? sizeOf(line) - static_cast<std::ptrdiff_t>(kLength) : -1;
}

// The run of digits and dots from `from` up to `limit`, read as a dotted address on the way.
struct DottedRun {
    std::ptrdiff_t end;                                 // where the run ends
    std::optional<std::array<std::uint8_t, 4>> address; // when the run is a dotted address
};

DottedRun dottedRun(std::string_view text, std::ptrdiff_t from, std::ptrdiff_t limit) {
    std::array<std::uint8_t, 4> address{};
    std::size_t part = 0;
    int value = 0;
    int digits = 0;
    bool leadingZero = false;
    bool valid = true;
    std::ptrdiff_t at = from;
    for (; at < limit; ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            leadingZero = leadingZero || (digits == 0 && c == '0');
            digits = digits < 4 ? digits + 1 : 4; // a longer run is refused all the same
            if (digits <= 3)
                value = value * 10 + (c - '0');
            // A leading zero is refused, as the system's resolver refuses it ("010" is no octet).
            valid = valid && digits <= 3 && value <= 255 && !(digits > 1 && leadingZero);
        } else if (c == '.') {
            valid = valid && digits > 0 && part < 3;
            if (valid)
                address[part++] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = 0;
            leadingZero = false;
        } else {
            break;
        }
    }
    if (!valid || part != 3 || digits == 0)
        return {at, std::nullopt};
    address[3] = static_cast<std::uint8_t>(value);
    return {at, address};
}

// Splits a line whose marker starts at `markerAt` at its first two separators when its bytes
// tell without decoding it: plain ASCII up to the second separator, a TAB each.
SiteLineBytes splitPlainFields(std::string_view line, std::ptrdiff_t markerAt) {
    using Answer = SiteLineBytes::Answer;
    SiteLineBytes split;
    std::ptrdiff_t start = 0;
    while (start < markerAt && line[start] == ' ')
        ++start;
    const DottedRun address = dottedRun(line, start, markerAt);
    const std::ptrdiff_t end = address.end;
    std::ptrdiff_t p1 = end;
    while (p1 < markerAt && line[p1] == ' ')
        ++p1;
    // The marker holds no separator, so both must come before it, with the "#" between.
    if (p1 == markerAt)
        return split;
    if (line[p1] != '\t') {
        split.answer = isPlainAscii(line[p1]) ? Answer::No : Answer::Decode;
        return split;
    }
    // The host runs to the next TAB; a byte beyond ASCII in it may be a no-break space.
    const char* tab = static_cast<const char*>(
        std::memchr(line.data() + p1 + 1, '\t', static_cast<size_t>(markerAt - p1 - 1)));
    const std::ptrdiff_t p2 = tab ? tab - line.data() : markerAt;
    if (!isPlainAscii(line.substr(p1 + 1, p2 - p1 - 1))) {
        split.answer = Answer::Decode;
        return split;
    }
    if (p2 == markerAt || p2 + 2 > markerAt)
        return split;
    if (!address.address)
        return split;
    split.answer = Answer::Yes;
    split.address = *address.address;
    split.addressStart = start;
    split.addressEnd = end;
    split.hostStart = p1 + 1;
    split.hostEnd = p2;
    return split;
}

} // namespace

std::optional<std::array<std::uint8_t, 4>> parseDottedAddress(std::string_view text) {
    const DottedRun run = dottedRun(text, 0, sizeOf(text));
    return run.end == sizeOf(text) ? run.address : std::nullopt;
}

SiteLineBytes siteLineBytes(std::string_view line) {
    const std::ptrdiff_t markerAt = markerAtEnd(line);
    if (markerAt < 0)
        return {};
    return splitPlainFields(line, markerAt);
}

} // namespace fp::sites
