#include "ctl/Listing.h"

#include "sites/HostsLines.h"
#include "sites/SiteEntry.h"

#include <algorithm>

namespace fp::ctl {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fields are separated by blanks and by control characters (shown as blanks).
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isPlainAscii(QByteArrayView line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
}

// The text as the site list shows it: control characters of a damaged line as blanks. The
// text itself when it has none, else a copy in `storage`.
QByteArrayView printable(QByteArrayView text, std::string& storage) {
    if (std::none_of(text.begin(), text.end(), isControl))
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

// A line the program wrote, split as Parse_String splits it (ASCII: TABs only).
bool splitEntry(QByteArrayView line, ListedRow& row) {
    const qsizetype p1 = line.indexOf('\t');
    const qsizetype p2 = p1 < 0 ? -1 : line.indexOf('\t', p1 + 1);
    if (p2 < 0)
        return false;
    QByteArrayView address = line.first(p1);
    while (!address.isEmpty() && address.front() == ' ')
        address = address.sliced(1);
    while (!address.isEmpty() && address.back() == ' ')
        address.chop(1);
    const QByteArrayView rest = line.sliced(std::min(p2 + 2, line.size()));
    const qsizetype marker = rest.indexOf(QByteArrayView(sites::kMarker));
    row.address = printable(address, row.storage[0]);
    row.host = printable(line.sliced(p1 + 1, p2 - p1 - 1), row.storage[1]);
    row.comment = marker < 0 ? QByteArrayView() : printable(rest.first(marker), row.storage[2]);
    return true;
}

// Any other line: its blank-separated fields before the "#" (the first the address, the rest
// the host names, joined by single blanks), the comment after it.
void splitOther(QByteArrayView line, ListedRow& row) {
    const qsizetype hash = line.indexOf('#');
    const QByteArrayView entry = hash < 0 ? line : line.first(hash);
    row.comment =
        hash < 0 ? QByteArrayView() : trimmed(printable(line.sliced(hash + 1), row.storage[2]));
    row.address = {};
    row.host = {};
    std::string& joined = row.storage[1];
    bool viewsTheLine = true; // the host names are the line's bytes from the first to the last
    qsizetype at = 0;
    qsizetype hostStart = -1;
    while (at < entry.size()) {
        qsizetype start = at;
        while (start < entry.size() && isBlankOrControl(entry[start]))
            ++start;
        qsizetype end = start;
        while (end < entry.size() && !isBlankOrControl(entry[end]))
            ++end;
        if (end == start)
            break;
        const QByteArrayView field = entry.sliced(start, end - start);
        if (row.address.isEmpty()) {
            row.address = field;
        } else if (hostStart < 0) {
            hostStart = start;
            joined.assign(field.data(), static_cast<size_t>(field.size()));
        } else {
            // Only single blanks between names keep the line's own bytes.
            viewsTheLine = viewsTheLine && start - at == 1 && entry[at] == ' ';
            joined += ' ';
            joined.append(field.data(), static_cast<size_t>(field.size()));
        }
        at = end;
    }
    if (hostStart >= 0)
        row.host = viewsTheLine ? entry.sliced(hostStart, at - hostStart) : view(joined);
}

void append(std::string& out, QByteArrayView bytes) {
    out.append(bytes.data(), static_cast<size_t>(bytes.size()));
}

void appendColumn(std::string& out, QByteArrayView column) {
    const size_t start = out.size();
    append(out, column);
    if (column.contains('\t'))
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\t', ' ');
}

bool needsEscape(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

void appendJsonString(std::string& out, QByteArrayView text) {
    out += '"';
    if (std::none_of(text.begin(), text.end(), needsEscape)) {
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

template <class Visit> void forEachRow(QByteArrayView content, Visit&& visit) {
    ListedRow row;
    sites::forEachLine(content, [&](const sites::LineSpan& span) {
        if (listedRow(content.sliced(span.start, span.end - span.start), row))
            visit(row);
    });
}

} // namespace

bool listedRow(QByteArrayView line, ListedRow& row) {
    row.pinned = sites::isSiteEntry(line);
    if (!isPlainAscii(line)) {
        const sites::SiteColumns columns = sites::displayColumns(line);
        const QString* texts[] = {&columns.address, &columns.host, &columns.comment};
        for (int i = 0; i < 3; ++i)
            row.storage[i] = texts[i]->toStdString();
        row.address = view(row.storage[0]);
        row.host = view(row.storage[1]);
        row.comment = view(row.storage[2]);
    } else if (!((row.pinned || line.contains(QByteArrayView(sites::kMarker))) &&
                 splitEntry(line, row))) {
        splitOther(line, row);
    }
    return !row.address.isEmpty();
}

namespace {

// Collects the output and hands it on in pieces, so that a large listing never sits whole in
// memory.
class Chunks {
public:
    explicit Chunks(const ListingSink& write) : m_write(write) { m_out.reserve(kChunk + 4096); }
    ~Chunks() { flush(); }
    Chunks(const Chunks&) = delete;
    Chunks& operator=(const Chunks&) = delete;

    std::string& out() { return m_out; }
    void rowDone() {
        if (m_out.size() >= kChunk)
            flush();
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    void flush() {
        if (!m_out.empty())
            m_write(QByteArrayView(m_out.data(), static_cast<qsizetype>(m_out.size())));
        m_out.clear();
    }

    const ListingSink& m_write;
    std::string m_out;
};

QByteArray collected(void (*list)(QByteArrayView, const ListingSink&), QByteArrayView content) {
    QByteArray all;
    list(content, [&all](QByteArrayView piece) { all.append(piece); });
    return all;
}

} // namespace

void listAsText(QByteArrayView content, const ListingSink& write) {
    Chunks chunks(write);
    std::string& out = chunks.out();
    forEachRow(content, [&](const ListedRow& row) {
        appendColumn(out, row.address);
        out += '\t';
        appendColumn(out, row.host);
        out += row.pinned ? "\tpinned\t" : "\tother\t";
        appendColumn(out, row.comment);
        out += '\n';
        chunks.rowDone();
    });
}

void listAsJson(QByteArrayView content, const ListingSink& write) {
    Chunks chunks(write);
    std::string& out = chunks.out();
    out += '[';
    bool first = true;
    forEachRow(content, [&](const ListedRow& row) {
        out += first ? "\n  {\"address\": " : ",\n  {\"address\": ";
        first = false;
        appendJsonString(out, row.address);
        out += ", \"host\": ";
        appendJsonString(out, row.host);
        out += ", \"comment\": ";
        appendJsonString(out, row.comment);
        out += row.pinned ? ", \"pinned\": true}" : ", \"pinned\": false}";
        chunks.rowDone();
    });
    out += first ? "]\n" : "\n]\n";
}

QByteArray listAsText(QByteArrayView content) {
    return collected(&listAsText, content);
}

QByteArray listAsJson(QByteArrayView content) {
    return collected(&listAsJson, content);
}

} // namespace fp::ctl
