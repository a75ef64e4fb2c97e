#include "ctl/Listing.h"

#include "sites/HostsLines.h"
#include "sites/SiteEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace fp::ctl {

namespace {

// Where the byte first occurs from `from` on, or -1: memchr straight away, since this runs
// several times on every line of the file.
qsizetype find(QByteArrayView text, char c, qsizetype from = 0) {
    if (from >= text.size())
        return -1;
    const void* found = std::memchr(text.data() + from, c, static_cast<size_t>(text.size() - from));
    return found ? static_cast<const char*>(found) - text.data() : -1;
}

// Where the program's marker first occurs, or -1. It is looked for on most lines: by its "O",
// a letter few lines hold, then compared whole.
qsizetype findMarker(QByteArrayView text) {
    const QByteArrayView marker(sites::kMarker);
    constexpr qsizetype kLetter = 3;
    static_assert(sites::kMarker[kLetter] == 'O');
    for (qsizetype at = find(text, 'O', kLetter); at >= 0; at = find(text, 'O', at + 1)) {
        const qsizetype start = at - kLetter;
        if (start + marker.size() > text.size())
            return -1;
        const size_t length = static_cast<size_t>(marker.size());
        if (std::memcmp(text.data() + start, marker.data(), length) == 0)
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

LineTraits classify(QByteArrayView line) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    constexpr std::uint64_t kLift = 0x6060606060606060u; // b < 0x20 iff b + 0x60 < 0x80
    constexpr std::uint64_t kTabs = 0x0909090909090909u;
    std::uint64_t any = 0;
    std::uint64_t controls = 0;
    qsizetype at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + at, sizeof word);
        any |= word;
        const std::uint64_t below0x20 = ~(word + kLift) & kHighBits;
        const std::uint64_t notTab = word ^ kTabs; // a TAB byte becomes 0
        const std::uint64_t tabs = ~(((notTab & kLow7) + kLow7) | notTab) & kHighBits;
        controls |= below0x20 & ~tabs;
    }
    bool tailControls = false;
    for (; at < line.size(); ++at) {
        any |= static_cast<unsigned char>(line[at]);
        tailControls = tailControls || isControl(line[at]);
    }
    return {(any & kHighBits) == 0, controls != 0 || tailControls};
}

// The text as the site list shows it: control characters of a damaged line as blanks. The
// text itself when it has none, else a copy in `storage`. The text is ASCII.
QByteArrayView printable(QByteArrayView text, std::string& storage, bool lineHasControls) {
    if (!lineHasControls)
        return text;
    storage.assign(text.data(), static_cast<size_t>(text.size()));
    for (char& c : storage)
        if (isControl(c))
            c = ' ';
    return {storage.data(), static_cast<qsizetype>(storage.size())};
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isAsciiSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

QByteArrayView view(const std::string& text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

// A line with the marker that splitEntry may split: one with TABs (most lines of a large file
// have none, and are spared the search).
bool mayBeTheProgramsEntry(QByteArrayView line) {
    return find(line, '\t') >= 0 && findMarker(line) >= 0;
}

// A line the program wrote, split as Parse_String splits it (ASCII: TABs only).
bool splitEntry(QByteArrayView line, bool controls, ListedRow& row) {
    const qsizetype p1 = find(line, '\t');
    const qsizetype p2 = p1 < 0 ? -1 : find(line, '\t', p1 + 1);
    if (p2 < 0)
        return false;
    QByteArrayView address = line.first(p1);
    while (!address.isEmpty() && address.front() == ' ')
        address = address.sliced(1);
    while (!address.isEmpty() && address.back() == ' ')
        address.chop(1);
    const QByteArrayView rest = line.sliced(std::min(p2 + 2, line.size()));
    const qsizetype marker = findMarker(rest);
    row.address = printable(address, row.storage[0], controls);
    row.host = printable(line.sliced(p1 + 1, p2 - p1 - 1), row.storage[1], controls);
    row.comment =
        marker < 0 ? QByteArrayView() : printable(rest.first(marker), row.storage[2], controls);
    return true;
}

// Any other line: its blank-separated fields before the "#" (the first the address, the rest
// the host names, joined by single blanks), the comment after it.
void splitOther(QByteArrayView line, bool controls, ListedRow& row) {
    const qsizetype hash = find(line, '#');
    const QByteArrayView entry = hash < 0 ? line : line.first(hash);
    row.comment = hash < 0 ? QByteArrayView()
                           : trimmed(printable(line.sliced(hash + 1), row.storage[2], controls));
    row.address = {};
    row.host = {};
    bool viewsTheLine = true; // the host names are the line's bytes from the first to the last
    qsizetype at = 0;
    qsizetype hostStart = -1;
    const auto fieldFrom = [&entry](qsizetype from) {
        qsizetype start = from;
        while (start < entry.size() && isBlankOrControl(entry[start]))
            ++start;
        qsizetype end = start;
        while (end < entry.size() && !isBlankOrControl(entry[end]))
            ++end;
        return entry.sliced(start, end - start);
    };
    for (QByteArrayView field = fieldFrom(0); !field.isEmpty(); field = fieldFrom(at)) {
        const qsizetype start = field.data() - entry.data();
        if (row.address.isEmpty())
            row.address = field;
        else if (hostStart < 0)
            hostStart = start;
        else // only single blanks between names keep the line's own bytes
            viewsTheLine = viewsTheLine && start - at == 1 && entry[at] == ' ';
        at = start + field.size();
    }
    if (hostStart < 0)
        return;
    row.host = entry.sliced(hostStart, at - hostStart);
    if (viewsTheLine)
        return;
    std::string& joined = row.storage[1];
    joined.clear();
    for (QByteArrayView field = fieldFrom(hostStart); !field.isEmpty();
         field = fieldFrom(field.data() - entry.data() + field.size())) {
        if (!joined.empty())
            joined += ' ';
        joined.append(field.data(), static_cast<size_t>(field.size()));
    }
    row.host = view(joined);
}

void append(std::string& out, QByteArrayView bytes) {
    out.append(bytes.data(), static_cast<size_t>(bytes.size()));
}

// Copies the column to `into` with its TABs shown as blanks; returns the end of the copy.
char* putColumn(char* into, QByteArrayView column) {
    std::memcpy(into, column.data(), static_cast<size_t>(column.size()));
    char* const end = into + column.size();
    if (find(column, '\t') >= 0)
        std::replace(into, end, '\t', ' ');
    return end;
}

char* put(char* into, QByteArrayView bytes) {
    std::memcpy(into, bytes.data(), static_cast<size_t>(bytes.size()));
    return into + bytes.size();
}

bool needsEscape(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

void appendJsonString(std::string& out, QByteArrayView text) {
    out += '"';
    if (std::none_of(text.begin(), text.end(), [](char c) { return needsEscape(c); })) {
        append(out, text);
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
            out.append(escaped, sizeof escaped);
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

bool listedRow(QByteArrayView line, ListedRow& row) {
    row.pinned = sites::isSiteEntry(line);
    const LineTraits traits = classify(line);
    if (!traits.ascii) {
        const sites::SiteColumns columns = sites::displayColumns(line);
        const QString* texts[] = {&columns.address, &columns.host, &columns.comment};
        for (int i = 0; i < 3; ++i)
            row.storage[i] = texts[i]->toStdString();
        // Only a comment may keep a TAB (see appendText).
        std::replace(row.storage[0].begin(), row.storage[0].end(), '\t', ' ');
        std::replace(row.storage[1].begin(), row.storage[1].end(), '\t', ' ');
        row.address = view(row.storage[0]);
        row.host = view(row.storage[1]);
        row.comment = view(row.storage[2]);
    } else if (!((row.pinned || mayBeTheProgramsEntry(line)) &&
                 splitEntry(line, traits.controls, row))) {
        splitOther(line, traits.controls, row);
    }
    return !row.address.isEmpty();
}

Listing::Listing(Format format, ListingSink write) : m_format(format), m_write(std::move(write)) {
    m_out.reserve(kChunk + 4096);
    if (m_format == Format::Json)
        m_out += '[';
}

void Listing::line(QByteArrayView line) {
    if (!listedRow(line, m_row))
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
    // The row's size is known: the output grows once per row, and the columns are copied in.
    const QByteArrayView kind = row.pinned ? "\tpinned\t" : "\tother\t";
    const size_t start = m_out.size();
    m_out.resize(start + static_cast<size_t>(row.address.size() + 1 + row.host.size() +
                                             kind.size() + row.comment.size() + 1));
    // The address and the host never hold a TAB: the fields of a line are split at them.
    char* at = put(m_out.data() + start, row.address);
    *at++ = '\t';
    at = put(at, row.host);
    at = put(at, kind);
    at = putColumn(at, row.comment);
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
    if (!m_out.empty())
        m_write(QByteArrayView(m_out.data(), static_cast<qsizetype>(m_out.size())));
    m_out.clear();
}

namespace {

QByteArray listed(Listing::Format format, QByteArrayView content) {
    QByteArray all;
    Listing listing(format, [&all](QByteArrayView piece) { all.append(piece); });
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        listing.line(content.sliced(span.start, span.length()));
    });
    listing.finish();
    return all;
}

} // namespace

QByteArray listAsText(QByteArrayView content) {
    return listed(Listing::Format::Text, content);
}

QByteArray listAsJson(QByteArrayView content) {
    return listed(Listing::Format::Json, content);
}

} // namespace fp::ctl
