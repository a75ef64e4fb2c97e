#include "platform/linux/RegHive.h"

#include "platform/Registry.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace fp::platform {

namespace {

constexpr auto kHeader = QLatin1StringView("Windows Registry Editor Version 5.00");
constexpr auto kOldHeader = QLatin1StringView("REGEDIT4");
constexpr auto kLineEnd = QLatin1StringView("\r\n");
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

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // UTF-16LE that lost its byte-order mark still shows the zero high byte of "W".
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0')
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

// Lines end at CR LF, LF or CR.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString trimmedLeft(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return line.mid(i);
}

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
std::optional<QString> readQuoted(const QString& line, qsizetype& pos) {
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

bool onlySpaceFrom(const QString& line, qsizetype pos) {
    return std::all_of(line.begin() + pos, line.end(), [](QChar c) { return c.isSpace(); });
}

std::optional<std::uint32_t> hexNumber(const QString& digits, qsizetype maxDigits) {
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    bool ok = false;
    const std::uint32_t number = digits.toUInt(&ok, 16);
    if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return number;
}

// "4e,00,6f,00": two hex digits a byte; spaces around the commas are allowed.
std::optional<QByteArray> hexBytes(const QString& list) {
    QByteArray bytes;
    if (list.trimmed().isEmpty())
        return bytes;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString digits = item.trimmed();
        if (digits.size() != 2)
            return std::nullopt;
        const std::optional<std::uint32_t> byte = hexNumber(digits, 2);
        if (!byte)
            return std::nullopt;
        bytes.append(static_cast<char>(*byte));
    }
    return bytes;
}

bool startsWithWord(const QString& text, QLatin1StringView word) {
    return text.startsWith(word, Qt::CaseInsensitive);
}

// The data of a value line: what follows "=".
struct ValueData {
    bool remove = false;
    std::uint32_t type = 0;
    QByteArray data;
};

// `cut` tells that the data ends the file without a line end, so a short number is taken for
// a cut one.
std::optional<ValueData> parseData(const QString& text, bool cut) {
    const QString data = text.trimmed();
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
        const QString digits = data.mid(6).trimmed();
        const std::optional<std::uint32_t> number = hexNumber(digits, 8);
        if (!number || (cut && digits.size() < 8))
            return std::nullopt;
        return ValueData{false, REG_DWORD, dwordBytes(*number)};
    }
    if (!startsWithWord(data, QLatin1StringView("hex")))
        return std::nullopt;
    std::uint32_t type = REG_BINARY;
    qsizetype pos = 3;
    if (data.mid(pos).startsWith(QLatin1Char('('))) {
        const qsizetype close = data.indexOf(QLatin1Char(')'), pos);
        if (close < 0)
            return std::nullopt;
        const std::optional<std::uint32_t> code = hexNumber(data.mid(pos + 1, close - pos - 1), 8);
        if (!code)
            return std::nullopt;
        type = *code;
        pos = close + 1;
    }
    if (pos >= data.size() || data[pos] != QLatin1Char(':'))
        return std::nullopt;
    const std::optional<QByteArray> bytes = hexBytes(data.mid(pos + 1));
    if (!bytes)
        return std::nullopt;
    return ValueData{false, type, *bytes};
}

// Reads the lines of a hive into its top key, leaving out what it cannot understand.
class HiveReader {
public:
    HiveReader(const QString& text, HiveKey& top)
        : m_lines(splitLines(text)), m_top(top),
          m_lastLineEnded(text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {}

    // What was not understood first, with its line; empty when everything was.
    const QString& damage() const { return m_damage; }

    // True when everything was understood.
    bool read() {
        bool headerSeen = false;
        for (m_index = 0; m_index < m_lines.size(); ++m_index) {
            const QString line = trimmedLeft(m_lines[m_index]);
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (!headerSeen) {
                headerSeen = true;
                if (line.trimmed() == kHeader || line.trimmed() == kOldHeader)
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
    void readSection(const QString& line) {
        m_current = nullptr;
        const QString header = line.trimmed();
        if (!header.endsWith(QLatin1Char(']'))) {
            damaged(QStringLiteral("a key line without its closing bracket"));
            return;
        }
        QString path = header.mid(1, header.size() - 2);
        const bool removal = path.startsWith(QLatin1Char('-'));
        if (removal)
            path.remove(0, 1);
        const QStringList names = RegHive::splitPath(path);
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

    void readValue(const QString& line) {
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> quoted = readQuoted(line, pos);
            if (!quoted) {
                damaged(QStringLiteral("a value name without its closing quote"));
                return;
            }
            if (quoted->size() > kMaxValueNameLength || !isExactName(*quoted)) {
                damaged(QStringLiteral("a value name that is too long or cannot be written back "
                                       "as it is"));
                return;
            }
            name = *quoted;
        }
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos == 0 || pos >= line.size() || line[pos] != QLatin1Char('=')) {
            damaged(QStringLiteral("a line that is neither a key nor a value"));
            return;
        }
        const QString data = withContinuations(line.mid(pos + 1));
        const bool cut = m_index == m_lines.size() - 1 && !m_lastLineEnded;
        const std::optional<ValueData> value = parseData(data, cut);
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

    // Hex data goes on over the following lines while its line ends with a backslash.
    QString withContinuations(const QString& data) {
        QString logical = data.trimmed();
        if (!startsWithWord(logical, QLatin1StringView("hex")))
            return logical;
        while (logical.endsWith(QLatin1Char('\\')) && m_index + 1 < m_lines.size()) {
            const QString next = m_lines[m_index + 1].trimmed();
            // A cut value must not swallow the section after it.
            if (next.startsWith(QLatin1Char('[')))
                break;
            logical.chop(1);
            logical += next;
            ++m_index;
        }
        return logical;
    }

    void damaged(const QString& what) {
        if (!m_damaged)
            m_damage = QStringLiteral("line %1: %2").arg(m_index + 1).arg(what);
        m_damaged = true;
    }

    QStringList m_lines;
    HiveKey& m_top;
    bool m_lastLineEnded;
    qsizetype m_index = 0;
    HiveKey* m_current = nullptr;
    bool m_damaged = false;
    QString m_damage;
};

// ---- writing ---------------------------------------------------------------------------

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

// The text of REG_SZ bytes that a quoted string holds exactly: UTF-8 without NUL, CR or LF,
// ended by one NUL. Other bytes are written in hex so that nothing is lost.
std::optional<QString> plainText(const QByteArray& data) {
    if (data.isEmpty() || !data.endsWith('\0'))
        return std::nullopt;
    const QByteArray body = data.chopped(1);
    if (body.contains('\0') || body.contains('\r') || body.contains('\n'))
        return std::nullopt;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body)
        return std::nullopt;
    return text;
}

QString hexByte(char byte) {
    return QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
}

// Bytes as the registry editor lists them: "xx," pairs, broken with ",\" past the limit and
// continued on lines indented by two spaces.
QString hexLines(QString line, const QByteArray& data) {
    QString out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        line += hexByte(data[i]);
        if (i + 1 == data.size())
            break;
        line += QLatin1Char(',');
        if (line.size() > kHexLineLimit) {
            out += line + QLatin1Char('\\') + kLineEnd;
            line = QStringLiteral("  ");
        }
    }
    return out + line + kLineEnd;
}

QString valueLine(const HiveValue& value) {
    const QString head = value.name.isEmpty()
                             ? QStringLiteral("@=")
                             : QLatin1Char('"') + escaped(value.name) + QStringLiteral("\"=");
    if (value.type == REG_SZ) {
        if (const std::optional<QString> text = plainText(value.data))
            return head + QLatin1Char('"') + escaped(*text) + QLatin1Char('"') + kLineEnd;
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        return head + QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0')) + kLineEnd;
    }
    const QString kind = value.type == REG_BINARY
                             ? QStringLiteral("hex:")
                             : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    return hexLines(head + kind, value.data);
}

void writeSection(QString& out, const HiveKey& key, const QString& path) {
    out += QLatin1Char('[') + path + QLatin1Char(']') + kLineEnd;
    for (const HiveValue& value : key.values())
        out += valueLine(value);
    out += kLineEnd;
}

// A root and every key below it, parents before their sub-keys, without recursion.
void writeTree(QString& out, const HiveKey& root) {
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
        for (auto& subKey : key->m_subKeys)
            pending.push_back(std::move(subKey));
        key->m_subKeys.clear();
    }
}

std::vector<std::unique_ptr<HiveKey>>::const_iterator
HiveKey::lowerBound(const QString& folded) const {
    return std::lower_bound(m_subKeys.begin(), m_subKeys.end(), folded,
                            [](const std::unique_ptr<HiveKey>& key, const QString& name) {
                                return key->m_folded < name;
                            });
}

HiveKey* HiveKey::subKey(const QString& name) const {
    const QString folded = foldName(name);
    const auto it = lowerBound(folded);
    return it != m_subKeys.end() && (*it)->m_folded == folded ? it->get() : nullptr;
}

HiveKey& HiveKey::ensureSubKey(const QString& name) {
    if (HiveKey* existing = subKey(name))
        return *existing;
    const auto it = lowerBound(foldName(name));
    return **m_subKeys.insert(it, std::make_unique<HiveKey>(name));
}

bool HiveKey::removeSubKey(const QString& name) {
    const QString folded = foldName(name);
    const auto it = lowerBound(folded);
    if (it == m_subKeys.end() || (*it)->m_folded != folded)
        return false;
    m_subKeys.erase(it);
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

const HiveValue* HiveKey::value(const QString& name) const {
    const auto it = m_valueIndex.constFind(foldName(name));
    return it == m_valueIndex.cend() ? nullptr : &m_values[*it];
}

void HiveKey::setValue(const QString& name, std::uint32_t type, QByteArray data) {
    const QString folded = foldName(name);
    const auto it = m_valueIndex.constFind(folded);
    if (it == m_valueIndex.cend()) {
        m_valueIndex.insert(folded, m_values.size());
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
    const size_t removed = *it;
    m_valueIndex.erase(it);
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(removed));
    for (size_t& index : m_valueIndex)
        if (index > removed)
            --index;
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
    HiveReader reader(decode(bytes), *hive.m_top);
    hive.m_damaged = !reader.read();
    hive.m_damage = reader.damage();
    return hive;
}

QByteArray RegHive::toBytes() const {
    QString out = kHeader + kLineEnd + kLineEnd;
    for (const auto& root : m_top->subKeys())
        writeTree(out, *root);
    return out.toUtf8();
}

QStringList RegHive::splitPath(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

} // namespace fp::platform
