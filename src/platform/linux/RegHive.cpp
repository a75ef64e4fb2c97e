#include "platform/linux/RegHive.h"

#include "platform/Registry.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace fp::platform {

namespace {

constexpr auto kHeader = QLatin1StringView("Windows Registry Editor Version 5.00");
constexpr auto kOldHeader = QLatin1StringView("REGEDIT4");
// The registry editor breaks a hex line once it is longer than this.
constexpr qsizetype kHexLineLimit = 76;

constexpr QLatin1StringView kRootNames[] = {
    QLatin1StringView("HKEY_CLASSES_ROOT"),   QLatin1StringView("HKEY_CURRENT_USER"),
    QLatin1StringView("HKEY_LOCAL_MACHINE"),  QLatin1StringView("HKEY_USERS"),
    QLatin1StringView("HKEY_CURRENT_CONFIG"), QLatin1StringView("HKEY_PERFORMANCE_DATA"),
    QLatin1StringView("HKEY_DYN_DATA"),
};

// Names compare as the registry compares them: by their upper-case form.
QString foldName(const QString& name) {
    return name.toUpper();
}

bool sameName(const QString& a, const QString& b) {
    return foldName(a) == foldName(b);
}

// ---- reading ---------------------------------------------------------------------------

QString decode(QByteArrayView bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    // UTF-16LE that lost its byte-order mark still shows the zero high byte of "W".
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0')
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

// The lines of a text, each a view into it. Lines end at CR LF, LF or CR; a last line
// without its line end is a line like any other.
class Lines {
public:
    explicit Lines(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The number of the line that next() returned last, from 1.
    qsizetype number() const { return m_number; }

    QStringView next() {
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_text.size() && m_text[end] != QLatin1Char('\n') &&
               m_text[end] != QLatin1Char('\r'))
            ++end;
        const bool crLf = end + 1 < m_text.size() && m_text[end] == QLatin1Char('\r') &&
                          m_text[end + 1] == QLatin1Char('\n');
        m_pos = std::min(end + (crLf ? 2 : 1), m_text.size());
        ++m_number;
        return m_text.sliced(start, end - start);
    }

    // The next line without taking it.
    QStringView peek() const { return Lines(*this).next(); }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    qsizetype m_number = 0;
};

bool isRootName(const QString& name) {
    return std::any_of(std::begin(kRootNames), std::end(kRootNames),
                       [&](QLatin1StringView root) { return sameName(name, root); });
}

// A name that is written back exactly as it was read: nothing that failed to decode and no
// lone surrogate (UTF-8 has no form for it).
bool isExactName(const QString& name) {
    return QStringView(name).isValidUtf16() && !name.contains(QChar::ReplacementCharacter);
}

// A key name read from a file: also no control characters.
bool isReadableKeyName(const QString& name) {
    return isExactName(name) &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// A quoted text with \\ and \" escapes, starting at `pos` (on the opening quote). Moves `pos`
// past the closing quote; nothing when the quote is never closed.
std::optional<QString> readQuoted(QStringView line, qsizetype& pos) {
    QString text;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return text;
        }
        if (c == QLatin1Char('\\') && i + 1 < line.size() &&
            (line[i + 1] == QLatin1Char('\\') || line[i + 1] == QLatin1Char('"'))) {
            text += line[++i];
            continue;
        }
        text += c;
    }
    return std::nullopt;
}

bool onlySpaceFrom(QStringView line, qsizetype pos) {
    return std::all_of(line.begin() + pos, line.end(), [](QChar c) { return c.isSpace(); });
}

std::optional<std::uint32_t> hexNumber(QStringView digits, qsizetype maxDigits) {
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    bool ok = false;
    const std::uint32_t number = digits.toUInt(&ok, 16);
    if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return number;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Bytes listed as "4e,00,6f,00": two hex digits a byte, commas between them, spaces around
// them. The list may come in pieces (continued lines), which join as if written on one line;
// it is read as it comes, so a long value costs no more than its bytes.
class HexList {
public:
    void add(QStringView piece) {
        for (const QChar c : piece) {
            if (m_bad)
                return;
            if (c == QLatin1Char(',')) {
                endItem();
                m_listed = true;
            } else if (c.isSpace()) {
                m_spaceAfterDigits = m_digits > 0;
            } else {
                const int digit = hexDigit(c);
                if (digit < 0 || m_digits == 2 || m_spaceAfterDigits) {
                    m_bad = true;
                    return;
                }
                m_byte = m_byte * 16 + digit;
                ++m_digits;
            }
        }
    }

    // The bytes, or nothing when the list is malformed. A list of only spaces is empty.
    std::optional<QByteArray> finish() {
        if (m_listed || m_digits > 0)
            endItem();
        if (m_bad)
            return std::nullopt;
        return std::move(m_bytes);
    }

private:
    void endItem() {
        if (m_digits != 2)
            m_bad = true;
        m_bytes.append(static_cast<char>(m_byte));
        m_byte = 0;
        m_digits = 0;
        m_spaceAfterDigits = false;
    }

    QByteArray m_bytes;
    int m_byte = 0;
    int m_digits = 0;
    bool m_spaceAfterDigits = false;
    bool m_listed = false; // a comma was seen
    bool m_bad = false;
};

bool startsWithWord(QStringView text, QLatin1StringView word) {
    return text.startsWith(word, Qt::CaseInsensitive);
}

// The data of a value line: what follows "=".
struct ValueData {
    bool remove = false;
    std::uint32_t type = 0;
    QByteArray data;
};

// Data other than hex: a quoted text, a removal "-" or "dword:".
std::optional<ValueData> parseData(QStringView data) {
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const std::optional<QString> value = readQuoted(data, pos);
        if (!value || !onlySpaceFrom(data, pos))
            return std::nullopt;
        return ValueData{false, REG_SZ, value->toUtf8() + '\0'};
    }
    if (data == QLatin1String("-"))
        return ValueData{true, 0, {}};
    if (startsWithWord(data, QLatin1StringView("dword:"))) {
        const std::optional<std::uint32_t> number = hexNumber(data.sliced(6).trimmed(), 8);
        if (!number)
            return std::nullopt;
        return ValueData{false, REG_DWORD, dwordBytes(*number)};
    }
    return std::nullopt;
}

// The type code of "hex:" (REG_BINARY) or "hex(N):", and where the list after the colon
// starts; nothing when the data does not start that way.
std::optional<std::pair<std::uint32_t, qsizetype>> hexKind(QStringView data) {
    std::uint32_t type = REG_BINARY;
    qsizetype pos = 3;
    if (data.sliced(pos).startsWith(QLatin1Char('('))) {
        const qsizetype close = data.indexOf(QLatin1Char(')'), pos);
        if (close < 0)
            return std::nullopt;
        const std::optional<std::uint32_t> code =
            hexNumber(data.sliced(pos + 1, close - pos - 1), 8);
        if (!code)
            return std::nullopt;
        type = *code;
        pos = close + 1;
    }
    if (pos >= data.size() || data[pos] != QLatin1Char(':'))
        return std::nullopt;
    return std::pair{type, pos + 1};
}

// Reads the lines of a hive into its top key, leaving out what it cannot understand. Time and
// memory grow in proportion to the text: lines are views into it and values are built as
// they are read.
class HiveReader {
public:
    HiveReader(QStringView text, HiveKey& top) : m_lines(text), m_top(top) {}

    // What was not understood first, with its line; empty when everything was.
    const QString& damage() const { return m_damage; }

    // True when everything was understood.
    bool read() {
        bool headerSeen = false;
        while (!m_lines.atEnd()) {
            const QStringView line = m_lines.next().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (!headerSeen) {
                headerSeen = true;
                if (line == kHeader || line == kOldHeader)
                    continue;
                damaged(QStringLiteral("no registry editor header"));
            }
            if (line.startsWith(QLatin1Char('[')))
                readSection(line);
            else
                readValue(line);
        }
        return !m_damaged;
    }

private:
    void readSection(QStringView header) {
        m_current = nullptr;
        if (!header.endsWith(QLatin1Char(']'))) {
            damaged(QStringLiteral("a key line without its closing bracket"));
            return;
        }
        QStringView path = header.sliced(1, header.size() - 2);
        const bool removal = path.startsWith(QLatin1Char('-'));
        if (removal)
            path = path.sliced(1);
        const QStringList names = RegHive::splitPath(path.toString());
        if (names.isEmpty() || !isRootName(names.first())) {
            damaged(QStringLiteral("a key outside the registry's roots"));
            return;
        }
        if (names.size() - 1 > kMaxKeyDepth || path.size() > kMaxKeyPathLength) {
            damaged(QStringLiteral("a key nested deeper than %1 levels or with a path longer than "
                                   "%2 characters")
                        .arg(kMaxKeyDepth)
                        .arg(kMaxKeyPathLength));
            return;
        }
        if (!std::all_of(names.begin(), names.end(), [](const QString& name) {
                return name.size() <= kMaxKeyNameLength && isReadableKeyName(name);
            })) {
            damaged(QStringLiteral("a key name that is too long or cannot be written back as it "
                                   "is"));
            return;
        }
        if (removal)
            m_top.remove(names);
        else
            m_current = &m_top.ensure(names);
    }

    void readValue(QStringView line) {
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            std::optional<QString> quoted = readQuoted(line, pos);
            if (!quoted) {
                damaged(QStringLiteral("a value name without its closing quote"));
                return;
            }
            if (quoted->size() > kMaxValueNameLength || !isExactName(*quoted)) {
                damaged(QStringLiteral("a value name that is too long or cannot be written back "
                                       "as it is"));
                return;
            }
            name = std::move(*quoted);
        }
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos == 0 || pos >= line.size() || line[pos] != QLatin1Char('=')) {
            damaged(QStringLiteral("a line that is neither a key nor a value"));
            return;
        }
        const QStringView data = line.sliced(pos + 1).trimmed();
        const std::optional<ValueData> value =
            startsWithWord(data, QLatin1StringView("hex")) ? readHex(data) : parseData(data);
        if (!value) {
            damaged(QStringLiteral("value data that cannot be read"));
            return;
        }
        if (!m_current) {
            damaged(QStringLiteral("a value outside a readable key"));
            return;
        }
        if (value->remove)
            m_current->removeValue(name);
        else
            m_current->setValue(name, value->type, value->data);
    }

    // Hex data goes on over the following lines while its line ends with a backslash; the
    // lines it takes are taken whether the data can be read or not.
    std::optional<ValueData> readHex(QStringView data) {
        const auto kind = hexKind(data);
        HexList list;
        QStringView piece = kind ? data.sliced(kind->second) : QStringView();
        for (QStringView line = data;;) {
            // A cut value must not swallow the section after it.
            const bool continued = line.endsWith(QLatin1Char('\\')) && !m_lines.atEnd() &&
                                   !m_lines.peek().trimmed().startsWith(QLatin1Char('['));
            if (continued && !piece.isEmpty())
                piece.chop(1);
            list.add(piece);
            if (!continued)
                break;
            line = piece = m_lines.next().trimmed();
        }
        std::optional<QByteArray> bytes = list.finish();
        if (!kind || !bytes)
            return std::nullopt;
        return ValueData{false, kind->first, std::move(*bytes)};
    }

    void damaged(const QString& what) {
        if (!m_damaged)
            m_damage = QStringLiteral("line %1: %2").arg(m_lines.number()).arg(what);
        m_damaged = true;
    }

    Lines m_lines;
    HiveKey& m_top;
    HiveKey* m_current = nullptr;
    bool m_damaged = false;
    QString m_damage;
};

// ---- writing ---------------------------------------------------------------------------

// The hive is written straight as UTF-8 bytes: a hive near its limit is not held twice.

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void appendEscaped(QByteArray& out, QByteArrayView utf8) {
    for (const char c : utf8) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
}

// The UTF-8 text of REG_SZ bytes that a quoted string holds exactly: no NUL, CR or LF, ended
// by one NUL. Other bytes are written in hex so that nothing is lost.
std::optional<QByteArrayView> plainText(const QByteArray& data) {
    if (data.isEmpty() || !data.endsWith('\0'))
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(data).chopped(1);
    if (body.contains('\0') || body.contains('\r') || body.contains('\n'))
        return std::nullopt;
    if (QString::fromUtf8(body).toUtf8() != body)
        return std::nullopt;
    return body;
}

// Bytes as the registry editor lists them: "xx," pairs, broken with ",\" once a line is longer
// than the limit, and continued on lines indented by two spaces. `length` is how many
// characters the line already holds.
void appendHexLines(QByteArray& out, qsizetype length, const QByteArray& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
        if (i + 1 == data.size())
            break;
        out += ',';
        length += 3;
        if (length > kHexLineLimit) {
            out += "\\\r\n  ";
            length = 2;
        }
    }
    out += "\r\n";
}

void appendValueLine(QByteArray& out, const HiveValue& value) {
    // The line's length counts characters, as the registry editor counts them.
    qsizetype length = 2;
    if (value.name.isEmpty()) {
        out += "@=";
    } else {
        const QString name = escaped(value.name);
        out += '"' + name.toUtf8() + "\"=";
        length += name.size() + 1;
    }
    if (value.type == REG_SZ) {
        if (const std::optional<QByteArrayView> text = plainText(value.data)) {
            out += '"';
            appendEscaped(out, *text);
            out += "\"\r\n";
            return;
        }
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0') + "\r\n";
        return;
    }
    const QByteArray kind = value.type == REG_BINARY
                                ? QByteArray("hex:")
                                : "hex(" + QByteArray::number(value.type, 16) + "):";
    out += kind;
    appendHexLines(out, length + kind.size(), value.data);
}

void writeSection(QByteArray& out, const HiveKey& key, const QString& path) {
    out += '[' + path.toUtf8() + "]\r\n";
    for (const HiveValue& value : key.values())
        appendValueLine(out, value);
    out += "\r\n";
}

// A root and every key below it, parents before their sub-keys, without recursion.
void writeTree(QByteArray& out, const HiveKey& root) {
    QString path = root.name();
    writeSection(out, root, path);
    std::vector<std::pair<const HiveKey*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        const HiveKey* key = stack.back().first;
        const size_t next = stack.back().second++;
        if (next == key->subKeys().size()) {
            stack.pop_back();
            if (!stack.empty())
                path.truncate(path.size() - key->name().size() - 1);
            continue;
        }
        const HiveKey* subKey = key->subKeys()[next].get();
        path += QLatin1Char('\\') + subKey->name();
        writeSection(out, *subKey, path);
        stack.emplace_back(subKey, 0);
    }
}

} // namespace

// ---- HiveKey ---------------------------------------------------------------------------

HiveKey::HiveKey(QString name) : m_name(std::move(name)), m_folded(foldName(m_name)) {}

HiveKey::~HiveKey() {
    // Sub-keys are taken apart one at a time, so that no destructor runs inside another.
    std::vector<std::unique_ptr<HiveKey>> pending = std::move(m_subKeys);
    while (!pending.empty()) {
        std::unique_ptr<HiveKey> key = std::move(pending.back());
        pending.pop_back();
        if (!key)
            continue;
        for (auto& subKey : key->m_subKeys)
            pending.push_back(std::move(subKey));
        key->m_subKeys.clear();
    }
}

void HiveKey::tidySubKeys() const {
    if (m_subKeysTidy)
        return;
    std::erase(m_subKeys, nullptr);
    std::sort(m_subKeys.begin(), m_subKeys.end(),
              [](const std::unique_ptr<HiveKey>& a, const std::unique_ptr<HiveKey>& b) {
                  return a->m_folded < b->m_folded;
              });
    for (size_t i = 0; i < m_subKeys.size(); ++i)
        m_subKeys[i]->m_slot = i;
    m_subKeysTidy = true;
}

const std::vector<std::unique_ptr<HiveKey>>& HiveKey::subKeys() const {
    tidySubKeys();
    return m_subKeys;
}

HiveKey* HiveKey::subKey(const QString& name) const {
    const QString folded = foldName(name);
    if (m_subKeysIndexed)
        return m_subKeyIndex.value(folded, nullptr);
    for (const auto& key : m_subKeys)
        if (key && key->m_folded == folded)
            return key.get();
    return nullptr;
}

HiveKey& HiveKey::ensureSubKey(const QString& name) {
    if (HiveKey* existing = subKey(name))
        return *existing;
    auto key = std::make_unique<HiveKey>(name);
    // Names that come in order (as the registry editor writes them) keep the list in order.
    if (!m_subKeys.empty() && (!m_subKeys.back() || !(m_subKeys.back()->m_folded < key->m_folded)))
        m_subKeysTidy = false;
    key->m_slot = m_subKeys.size();
    HiveKey& added = *m_subKeys.emplace_back(std::move(key));
    if (m_subKeysIndexed) {
        m_subKeyIndex.insert(added.m_folded, &added);
    } else if (m_subKeys.size() > kSubKeysFoundByScan) {
        for (const auto& subKey : m_subKeys)
            if (subKey)
                m_subKeyIndex.insert(subKey->m_folded, subKey.get());
        m_subKeysIndexed = true;
    }
    return added;
}

bool HiveKey::removeSubKey(const QString& name) {
    HiveKey* key = subKey(name);
    if (!key)
        return false;
    m_subKeyIndex.remove(key->m_folded);
    m_subKeys[key->m_slot].reset();
    m_subKeysTidy = false;
    return true;
}

HiveKey* HiveKey::find(const QStringList& path) {
    HiveKey* key = this;
    for (const QString& name : path) {
        key = key->subKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

HiveKey& HiveKey::ensure(const QStringList& path) {
    HiveKey* key = this;
    for (const QString& name : path)
        key = &key->ensureSubKey(name);
    return *key;
}

bool HiveKey::remove(const QStringList& path) {
    if (path.isEmpty())
        return false;
    HiveKey* parent = find(path.mid(0, path.size() - 1));
    return parent && parent->removeSubKey(path.last());
}

void HiveKey::tidyValues() const {
    if (m_valueGaps == 0)
        return;
    // A slot holds a value still there when the index still points at it.
    size_t kept = 0;
    for (size_t i = 0; i < m_values.size(); ++i) {
        const auto it = m_valueIndex.find(foldName(m_values[i].name));
        if (it == m_valueIndex.end() || *it != i)
            continue;
        *it = kept;
        if (kept != i)
            m_values[kept] = std::move(m_values[i]);
        ++kept;
    }
    m_values.resize(kept);
    m_valueGaps = 0;
}

const std::vector<HiveValue>& HiveKey::values() const {
    tidyValues();
    return m_values;
}

const HiveValue* HiveKey::value(const QString& name) const {
    const auto it = m_valueIndex.constFind(foldName(name));
    return it == m_valueIndex.cend() ? nullptr : &m_values[*it];
}

void HiveKey::setValue(const QString& name, std::uint32_t type, QByteArray data) {
    QString folded = foldName(name);
    const auto it = m_valueIndex.constFind(folded);
    if (it == m_valueIndex.cend()) {
        m_valueIndex.insert(std::move(folded), m_values.size());
        m_values.push_back({name, type, std::move(data)});
        return;
    }
    HiveValue& value = m_values[*it];
    value.type = type;
    value.data = std::move(data);
}

bool HiveKey::removeValue(const QString& name) {
    const auto it = m_valueIndex.find(foldName(name));
    if (it == m_valueIndex.end())
        return false;
    m_values[*it].data = QByteArray(); // its bytes go now, its slot at the next tidying
    m_valueIndex.erase(it);
    ++m_valueGaps;
    return true;
}

// ---- RegHive ---------------------------------------------------------------------------

RegHive RegHive::parse(const QByteArray& bytes) {
    RegHive hive;
    if (bytes.size() > kMaxHiveBytes) {
        hive.m_damaged = true;
        hive.m_damage = QStringLiteral("the file is larger than %1 bytes").arg(kMaxHiveBytes);
        return hive;
    }
    const QString text = decode(bytes);
    HiveReader reader(text, *hive.m_top);
    hive.m_damaged = !reader.read();
    hive.m_damage = reader.damage();
    return hive;
}

QByteArray RegHive::toBytes() const {
    QByteArray out = QByteArray(kHeader.data(), kHeader.size()) + "\r\n\r\n";
    for (const auto& root : m_top->subKeys())
        writeTree(out, *root);
    return out;
}

QStringList RegHive::splitPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

} // namespace fp::platform
