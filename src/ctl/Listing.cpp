#include "ctl/Listing.h"

#include "sites/SiteLine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace fp::ctl {

namespace {

std::ptrdiff_t size(std::string_view text) {
    return static_cast<std::ptrdiff_t>(text.size());
}

// Where the byte first occurs from `from` on, or -1: memchr straight away, since this runs
// several times on every line of the file.
std::ptrdiff_t find(std::string_view text, char c, std::ptrdiff_t from = 0) {
    if (from >= size(text))
        return -1;
    const void* found = std::memchr(text.data() + from, c, text.size() - static_cast<size_t>(from));
    return found ? static_cast<const char*>(found) - text.data() : -1;
}

// Where the program's marker first occurs, or -1. It is looked for on most lines: by its "O",
// a letter few lines hold, then compared whole.
std::ptrdiff_t findMarker(std::string_view text) {
    const std::string_view marker(sites::kMarker);
    constexpr std::ptrdiff_t kLetter = 3;
    static_assert(sites::kMarker[kLetter] == 'O');
    for (std::ptrdiff_t at = find(text, 'O', kLetter); at >= 0; at = find(text, 'O', at + 1)) {
        const std::ptrdiff_t start = at - kLetter;
        if (start + size(marker) > size(text))
            return -1;
        if (std::memcmp(text.data() + start, marker.data(), marker.size()) == 0)
            return start;
    }
    return -1;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fields are separated by blanks and by control characters (shown as blanks).
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
}

// What a line holds, found in one pass eight bytes at a time (this runs on every line): bytes
// above 0x7F, and control characters other than TAB.
struct LineTraits {
    bool ascii;
    bool controls; // meaningful for an ASCII line only
};

LineTraits classify(std::string_view line) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    constexpr std::uint64_t kLift = 0x6060606060606060u; // b < 0x20 iff b + 0x60 < 0x80
    constexpr std::uint64_t kTabs = 0x0909090909090909u;
    std::uint64_t any = 0;
    std::uint64_t controls = 0;
    const auto take = [&](const char* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        any |= word;
        const std::uint64_t below0x20 = ~(word + kLift) & kHighBits;
        const std::uint64_t notTab = word ^ kTabs; // a TAB byte becomes 0
        const std::uint64_t tabs = ~(((notTab & kLow7) + kLow7) | notTab) & kHighBits;
        controls |= below0x20 & ~tabs;
    };
    if (size(line) < 8) {
        bool shortControls = false;
        for (const char c : line) {
            any |= static_cast<unsigned char>(c);
            shortControls = shortControls || isControl(c);
        }
        return {(any & kHighBits) == 0, shortControls};
    }
    std::ptrdiff_t at = 0;
    for (; at + 8 <= size(line); at += 8)
        take(line.data() + at);
    // The last word may cover bytes already taken: they count once all the same.
    if (at < size(line))
        take(line.data() + size(line) - 8);
    return {(any & kHighBits) == 0, controls != 0};
}

// The text as the site list shows it: control characters of a damaged line as blanks. The
// text itself when it has none, else a copy in `storage`. The text is ASCII.
std::string_view printable(std::string_view text, std::string& storage, bool lineHasControls) {
    if (!lineHasControls)
        return text;
    storage.assign(text);
    for (char& c : storage)
        if (isControl(c))
            c = ' ';
    return storage;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A line with the marker that splitEntry may split: one with TABs (most lines of a large file
// have none, and are spared the search).
bool mayBeTheProgramsEntry(std::string_view line) {
    return find(line, '\t') >= 0 && findMarker(line) >= 0;
}

// A line the program wrote, split as Parse_String splits it (ASCII: TABs only).
bool splitEntry(std::string_view line, bool controls, ListedRow& row) {
    const std::ptrdiff_t p1 = find(line, '\t');
    const std::ptrdiff_t p2 = p1 < 0 ? -1 : find(line, '\t', p1 + 1);
    if (p2 < 0)
        return false;
    std::string_view address = line.substr(0, p1);
    while (!address.empty() && address.front() == ' ')
        address.remove_prefix(1);
    while (!address.empty() && address.back() == ' ')
        address.remove_suffix(1);
    const std::string_view rest = line.substr(std::min(p2 + 2, size(line)));
    const std::ptrdiff_t marker = findMarker(rest);
    row.address = printable(address, row.storage[0], controls);
    row.host = printable(line.substr(p1 + 1, p2 - p1 - 1), row.storage[1], controls);
    row.comment = marker < 0 ? std::string_view()
                             : printable(rest.substr(0, marker), row.storage[2], controls);
    return true;
}

// A line the rule says the program wrote, where the rule found its fields: the comment runs
// from after the "#" to the first marker (at the latest the one that ends the line).
void splitPinned(std::string_view line, const sites::SiteLineBytes& fields, bool controls,
                 ListedRow& row) {
    row.address = line.substr(fields.addressStart, fields.addressEnd - fields.addressStart);
    row.host = printable(line.substr(fields.hostStart, fields.hostEnd - fields.hostStart),
                         row.storage[1], controls);
    const std::string_view rest = line.substr(std::min(fields.hostEnd + 2, size(line)));
    row.comment = printable(rest.substr(0, findMarker(rest)), row.storage[2], controls);
}

static_assert(std::endian::native == std::endian::little,
              "the word-wise searches read bytes in order");

// Where the field that starts at `from` ends: at the next blank or control character, or at
// the end. Eight bytes at a time: host names are long, and an ad-block list is all of them.
// The text is ASCII.
std::ptrdiff_t fieldEnd(std::string_view text, std::ptrdiff_t from) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kBelow0x21 = 0x2121212121212121u; // b < 0x21 iff b - 0x21 borrows
    std::ptrdiff_t at = from;
    for (; at + 8 <= size(text); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t low = (word - kBelow0x21) & ~word & kHighBits;
        if (low != 0)
            return at + std::countr_zero(low) / 8;
    }
    while (at < size(text) && !isBlankOrControl(text[at]))
        ++at;
    return at;
}

// Any other line: its blank-separated fields before the "#" (the first the address, the rest
// the host names, joined by single blanks), the comment after it.
void splitOther(std::string_view line, bool controls, ListedRow& row) {
    const std::ptrdiff_t hash = find(line, '#');
    const std::string_view entry = hash < 0 ? line : line.substr(0, hash);
    row.comment = hash < 0 ? std::string_view()
                           : trimmed(printable(line.substr(hash + 1), row.storage[2], controls));
    row.address = {};
    row.host = {};
    bool viewsTheLine = true; // the host names are the line's bytes from the first to the last
    std::ptrdiff_t at = 0;
    std::ptrdiff_t hostStart = -1;
    const auto fieldFrom = [&entry](std::ptrdiff_t from) {
        std::ptrdiff_t start = from;
        while (start < size(entry) && isBlankOrControl(entry[start]))
            ++start;
        const std::ptrdiff_t end = fieldEnd(entry, start);
        return entry.substr(start, end - start);
    };
    for (std::string_view field = fieldFrom(0); !field.empty(); field = fieldFrom(at)) {
        const std::ptrdiff_t start = field.data() - entry.data();
        if (row.address.empty())
            row.address = field;
        else if (hostStart < 0)
            hostStart = start;
        else // only single blanks between names keep the line's own bytes
            viewsTheLine = viewsTheLine && start - at == 1 && entry[at] == ' ';
        at = start + size(field);
    }
    if (hostStart < 0)
        return;
    row.host = entry.substr(hostStart, at - hostStart);
    if (viewsTheLine)
        return;
    std::string& joined = row.storage[1];
    joined.clear();
    for (std::string_view field = fieldFrom(hostStart); !field.empty();
         field = fieldFrom(field.data() - entry.data() + size(field))) {
        if (!joined.empty())
            joined += ' ';
        joined.append(field);
    }
    row.host = joined;
}

bool needsEscape(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

void appendJsonString(OutputBuffer& out, std::string_view text) {
    out += '"';
    if (std::none_of(text.begin(), text.end(), [](char c) { return needsEscape(c); })) {
        out.append(text);
        out += '"';
        return;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
            out.append({escaped, sizeof escaped});
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

bool listedRow(std::string_view line, ListedRow& row, DecodedRow decoded) {
    const LineTraits traits = classify(line);
    if (!traits.ascii) {
        decoded(line, row);
        return !row.address.empty();
    }
    const sites::SiteLineBytes entry = sites::siteLineBytes(line);
    row.pinned = entry.answer == sites::SiteLineBytes::Answer::Yes;
    if (row.pinned)
        splitPinned(line, entry, traits.controls, row);
    else if (!(mayBeTheProgramsEntry(line) && splitEntry(line, traits.controls, row)))
        splitOther(line, traits.controls, row);
    return !row.address.empty();
}

Listing::Listing(Format format, ListingSink write, DecodedRow decoded)
    : m_format(format), m_write(std::move(write)), m_decoded(decoded) {
    if (m_format == Format::Json)
        m_out += '[';
}
Listing::Listing(Format format, ListingSink write, DecodedRow decoded, std::int64_t rowsWritten)
    : m_format(format), m_write(std::move(write)), m_decoded(decoded), m_rows(rowsWritten) {}

std::int64_t Listing::suspend() {
    flush();
    return m_rows;
}

void Listing::line(std::string_view line) {
    if (!listedRow(line, m_row, m_decoded))
        return;
    if (m_format == Format::Text)
        appendText(m_row);
    else
        appendJson(m_row);
    ++m_rows;
    if (m_out.size() >= kChunk)
        flush();
}

void Listing::finish() {
    if (m_finished)
        return;
    m_finished = true;
    if (m_format == Format::Json)
        m_out += m_rows == 0 ? "]\n" : "\n]\n";
    flush();
}

void Listing::appendText(const ListedRow& row) {
    // The address and the host never hold a TAB: the fields of a line are split at them.
    const std::string_view kind = row.pinned ? "\tpinned\t" : "\tother\t";
    char* at = m_out.extend(row.address.size() + 1 + row.host.size() + kind.size() +
                            row.comment.size() + 1);
    const auto put = [&at](std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    put(row.address);
    *at++ = '\t';
    put(row.host);
    put(kind);
    char* const comment = at;
    put(row.comment);
    if (row.comment.find('\t') != std::string_view::npos)
        std::replace(comment, at, '\t', ' ');
    *at = '\n';
}

void Listing::appendJson(const ListedRow& row) {
    m_out += m_rows == 0 ? "\n  {\"address\": " : ",\n  {\"address\": ";
    appendJsonString(m_out, row.address);
    m_out += ", \"host\": ";
    appendJsonString(m_out, row.host);
    m_out += ", \"comment\": ";
    appendJsonString(m_out, row.comment);
    m_out += row.pinned ? ", \"pinned\": true}" : ", \"pinned\": false}";
}

void Listing::flush() {
    if (m_out.size() > 0)
        m_write(m_out.view());
    m_out.clear();
}

OutputBuffer::OutputBuffer(std::size_t capacity)
    : m_bytes(std::make_unique_for_overwrite<char[]>(capacity)), m_capacity(capacity) {}

void OutputBuffer::append(std::string_view bytes) {
    if (!bytes.empty())
        std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

void OutputBuffer::grow(std::size_t count) {
    const std::size_t capacity = std::max(2 * m_capacity, m_size + count);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), m_bytes.get(), m_size);
    m_bytes = std::move(grown);
    m_capacity = capacity;
}

} // namespace fp::ctl
