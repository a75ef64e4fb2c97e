#pragma once

// The rule of a line the program wrote, on the line's bytes and without Qt: the program and
// fleetpathctl's quick listing share it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fp::sites {

// The marker that ends the comment of every line the program writes.
inline constexpr char kMarker[] = " - Ombrel Fleetpath";

// A dotted IPv4 address ("192.0.2.1"): four decimal numbers of 0 to 255 without leading
// zeros, nothing else; so its text is always the one ICMP::DottedAddress writes. The bytes in
// network order.
std::optional<std::array<std::uint8_t, 4>> parseDottedAddress(std::string_view text);

// What a line's bytes say of whether the program wrote it (see isSiteEntry): a line of three
// fields whose comment ends in the marker and whose address is a dotted IPv4 address. A byte
// beyond ASCII before the second separator may be a no-break space, a separator too, which
// only the decoded line can tell (Decode); a plain ASCII line is always answered.
struct SiteLineBytes {
    enum class Answer { No, Yes, Decode };
    Answer answer = Answer::No;
    std::array<std::uint8_t, 4> address{}; // for Yes
    std::ptrdiff_t addressStart = 0;       // where the fields lie in the line, for Yes
    std::ptrdiff_t addressEnd = 0;
    std::ptrdiff_t hostStart = 0;
    std::ptrdiff_t hostEnd = 0;
};
SiteLineBytes siteLineBytes(std::string_view line);

} // namespace fp::sites
