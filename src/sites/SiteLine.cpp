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

// Eight bytes at a time, the last eight of a longer text perhaps again (they count once all
// the same); without an early way out.
bool isPlainAscii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    if (text.size() < 8) {
        unsigned char any = 0;
        for (const char c : text)
            any |= static_cast<unsigned char>(c);
        return any < 0x80;
    }
    std::uint64_t any = 0;
    std::uint64_t word;
    for (std::size_t at = 0; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        any |= word;
    }
    std::memcpy(&word, text.data() + text.size() - 8, sizeof word);
    return ((any | word) & kHighBits) == 0;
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
    // The digit at `at` as a number, or a value above 9 for any other byte or the limit.
    const auto digitAt = [&](std::ptrdiff_t at) {
        const unsigned byte = at < limit ? static_cast<unsigned char>(text[at]) : 0u;
        return byte - '0';
    };
    // Each number is read without a branch on how many digits it has: the lengths of the
    // numbers of a list of addresses follow no pattern a processor could predict.
    std::array<std::uint8_t, 4> address{};
    std::ptrdiff_t at = from;
    bool valid = true;
    for (std::size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            const bool dot = at < limit && text[at] == '.';
            valid = valid && dot;
            at += dot ? 1 : 0;
        }
        const unsigned d0 = digitAt(at);
        const unsigned d1 = digitAt(at + 1);
        const unsigned d2 = digitAt(at + 2);
        const bool one = d0 <= 9;
        const bool two = one && d1 <= 9;
        const bool three = two && d2 <= 9;
        const unsigned value = three ? d0 * 100 + d1 * 10 + d2 : two ? d0 * 10 + d1 : d0;
        // A leading zero is refused, as the system's resolver refuses it ("010" is no octet).
        valid = valid && one && value <= 255 && !(two && d0 == 0);
        address[part] = static_cast<std::uint8_t>(value);
        at += static_cast<std::ptrdiff_t>(one) + two + three;
    }
    // The run goes on over any digits and dots after the address, which then is none.
    std::ptrdiff_t end = at;
    while (end < limit && (isDigit(text[end]) || text[end] == '.'))
        ++end;
    if (!valid || end != at)
        return {end, std::nullopt};
    return {end, address};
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
