/*
 * Fills a QTextDocument from bytes that are either RTF or plain UTF-8 text. RTF is assumed when
 * "{\rtf" starts the bytes after white space. The RTF reader walks the bytes once, keeping a stack
 * of group states that braces push and pop, while control words change the top state or the font
 * and colour tables. Text waits in a pending string under one formatting, and code-page bytes wait
 * in a buffer, until a change of formatting, a paragraph or the end sends them through one cursor
 * inside an edit block. DocumentLimits caps characters, paragraphs and runs, and a document that
 * is cut short ends with a truncation note.
 */
#include "update/rtf/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fp::update::rtf {

namespace {

// Groups nested deeper than this share the formatting of the deepest one followed.
constexpr std::size_t kMaxDepth = 256;
// A control word is at most this long; its parameter at most this many digits.
constexpr int kMaxWordLength = 32;
// Digits past the tenth are read but not added: "\fs123456789012" keeps 1234567890, and the value
// is then clamped to the int range.
constexpr int kMaxParameterDigits = 10;
// cachedFormat() empties its list when it reaches this many formats, then starts over.
constexpr std::size_t kMaxCachedFormats = 64;
// Entries of the font and colour tables beyond these are passed over.
constexpr int kMaxFonts = 4096;
constexpr qsizetype kMaxColors = 4096;
// Bytes of the code page are decoded in pieces of about this size (at a character's end).
constexpr qsizetype kDecodePiece = 64 * 1024;

// Text goes to the document; Skip drops everything until its group closes, since nested groups
// copy it; the table destinations feed m_fonts and m_colors.
enum class Destination { Text, Skip, FontTable, ColorTable };

// What a group carries: character and paragraph formatting and where its text goes.
struct GroupState {
    Destination destination = Destination::Text;
    // -1 until \f names a font; until then, and after \plain, the document's default font from
    // \deff is used.
    int font = -1;
    int halfPoints = 0; // 0: the document's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int foreground = 0; // colour table index; 0 is the automatic colour
    int background = 0;
    int unicodeSkip = 1;
    Qt::Alignment alignment = Qt::AlignLeft;

    // Alignment, destination and unicodeSkip are left out, so text that differs only in these can
    // share one run and one format.
    bool sameCharacters(const GroupState& other) const {
        return font == other.font && halfPoints == other.halfPoints && bold == other.bold &&
               italic == other.italic && underline == other.underline &&
               foreground == other.foreground && background == other.background;
    }
};

struct Font {
    QString family;
    int codePage = 0; // 0: the document's code page
};

// Turns a code page number into a name for QStringDecoder: 1253 becomes "windows-1253". A name the
// decoder does not know falls back in Decoders.
QByteArray encodingName(int codePage) {
    switch (codePage) {
    case 437:
    case 850:
        return "IBM" + QByteArray::number(codePage);
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// The lead bytes of the double-byte code pages: the byte after one is the second half of the
// same character, whatever its value.
bool isLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
    case 932: // Shift-JIS
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936: // GBK
    case 949: // Unified Hangul
    case 950: // Big5
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

// Maps \fcharset numbers to code pages. A charset that is not listed gives 0, so that font is read
// with the document's code page.
int codePageForCharset(int charset) {
    static const QHash<int, int> pages{{0, 1252},   {77, 10000}, {128, 932},  {129, 949},
                                       {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                       {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
                                       {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    return pages.value(charset, 0);
}

// Decoders by code page, made once each; an unknown code page reads as 1252.
class Decoders {
public:
    // Each decoder is stateless and keeps nothing between calls, which is why codePageByte()
    // gathers bytes until a character is whole before anything is decoded.
    QString decode(int codePage, const QByteArray& bytes) {
        auto found = m_decoders.find(codePage);
        if (found == m_decoders.end()) {
            auto decoder = std::make_shared<QStringDecoder>(encodingName(codePage).constData(),
                                                            QStringDecoder::Flag::Stateless);
            if (!decoder->isValid())
                decoder = std::make_shared<QStringDecoder>("windows-1252",
                                                           QStringDecoder::Flag::Stateless);
            found = m_decoders.insert(codePage, decoder);
        }
        return (**found)(bytes);
    }

private:
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};

// Counts what the reader has put into the document, against the limits of what it may.
class DocumentLimits {
public:
    // Once true, read() stops stepping and the document ends with the truncation note.
    bool full() const { return m_full; }

    // Room for one more paragraph, or run of text in one format; false once the document is
    // full.
    bool takeParagraph() { return take(m_paragraphs, kMaxParagraphs); }
    bool takeRun() { return take(m_runs, kMaxRuns); }

    // How many of `wanted` characters may join the `pending` ones not yet counted.
    qsizetype takeCharacters(qsizetype pending, qsizetype wanted) {
        // pending is the count of characters waiting in m_pending that addCharacters() has not yet
        // counted. With 10 left and 3 pending, wanting 12 gives 7 and marks the document full.
        const qsizetype room = std::max<qsizetype>(kMaxCharacters - m_characters - pending, 0);
        if (wanted > room)
            m_full = true;
        return std::min(wanted, room);
    }
    // Called by flush() with the pending length as the text leaves, so waiting and counted
    // characters never overlap.
    void addCharacters(qsizetype count) { m_characters += count; }

private:
    // Counts up to limit. The call that finds the count already at limit marks the document full
    // and refuses.
    bool take(int& count, int limit) {
        if (count >= limit) {
            m_full = true;
            return false;
        }
        ++count;
        return true;
    }

    qsizetype m_characters = 0;
    int m_paragraphs = 0;
    int m_runs = 0;
    bool m_full = false;
};

// The last paragraph of a document that was cut short.
void showTruncation(QTextCursor& cursor) {
    // The note goes in a new paragraph with default formats, not those of the last run.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(QString::fromLatin1(kTruncationNote));
}

class Reader {
public:
    // m_text refers to the caller's bytes, which must outlive the Reader. The first group state is
    // the document's top level and is never popped.
    Reader(QTextDocument& document, const QByteArray& text)
        : m_text(text), m_cursor(&document), m_defaultFamily(document.defaultFont().family()) {
        m_groups.emplace_back();
    }

    // Reading stops at the end of the bytes or once the limits are full. The closing flush sends
    // the remaining bytes and text, and the edit block makes the whole fill one change to the
    // document.
    void read() {
        m_cursor.beginEditBlock();
        while (m_pos < m_text.size() && !m_limits.full())
            step();
        flush();
        applyBlockFormat();
        if (m_limits.full())
            showTruncation(m_cursor);
        m_cursor.endEditBlock();
    }

private:
    GroupState& state() { return m_groups.back(); }

    void step() {
        const char c = m_text.at(m_pos++);
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            controlSequence();
            break;
        case '\r':
        case '\n':
            break; // line ends in the source mean nothing
        default:
            if (isPlainText(c) && m_skip == 0 && state().destination == Destination::Text &&
                !m_trailExpected)
                textRun();
            else
                character(static_cast<unsigned char>(c));
            break;
        }
    }

    static bool isPlainText(char c) {
        return c >= 0x20 && c < 0x7f && c != '\\' && c != '{' && c != '}';
    }

    // A run of plain ASCII text goes in as one piece: most of a document is such runs.
    void textRun() {
        // m_pos is already past the first character, so the run starts one byte back.
        const qsizetype start = m_pos - 1;
        while (m_pos < m_text.size() && isPlainText(m_text.at(m_pos)))
            ++m_pos;
        // Code-page bytes from before the run go in first, which keeps the text in order.
        flushBytes();
        preparePending();
        // The limit may shorten the run. The cut part is dropped while m_pos stays past it, and
        // the full document then ends the read.
        const qsizetype length = m_limits.takeCharacters(m_pending.size(), m_pos - start);
        m_pending.append(QLatin1StringView(m_text.constData() + start, length));
    }

    void openGroup() {
        m_skip = 0;
        // Past kMaxDepth no state is pushed; m_overflow counts these braces so that their closing
        // braces pop nothing.
        if (m_groups.size() >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        m_groups.push_back(m_groups.back());
    }

    void closeGroup() {
        m_skip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_groups.size() <= 1)
            return; // more closing braces than opening ones
        // Closing any group inside the font table finishes the name read so far, so an entry
        // without its ';' still gets its family.
        const Destination closing = state().destination;
        if (closing == Destination::FontTable)
            finishFont();
        // Waiting bytes are decoded with the code page of the group that read them, before its
        // state is popped.
        flushBytes();
        m_groups.pop_back();
    }

    // One byte of text in the current destination; `escaped` when it came as \'hh.
    void character(unsigned char byte, bool escaped = false) {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (state().destination) {
        case Destination::Text:
            // Escaped bytes, bytes of 0x80 and above, and the second half of a double-byte
            // character are decoded by code page; everything else is ASCII.
            if (escaped || byte >= 0x80 || m_trailExpected) {
                codePageByte(byte);
            } else {
                flushBytes();
                appendText(QChar(byte));
            }
            break;
        case Destination::FontTable:
            // Names are gathered as bytes and later read as Latin-1 by finishFont().
            if (byte == ';')
                finishFont();
            else
                m_fontName.append(static_cast<char>(byte));
            break;
        case Destination::ColorTable:
            // Only ';' counts in the colour table, and each one ends an entry, so the leading ';'
            // of a table makes entry 0 the automatic colour.
            if (byte == ';')
                finishColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    void controlSequence() {
        // A backslash at the very end of the bytes is ignored.
        if (m_pos >= m_text.size())
            return;
        const char c = m_text.at(m_pos);
        // Letters start a control word; any other byte after the backslash is a one-character
        // control symbol.
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        case '\'':
            hexByte();
            break;
        case '*':
            // \* makes the group an optional destination, so its contents are skipped whether or
            // not the word after it is known.
            state().destination = Destination::Skip;
            break;
        case '~':
            symbol(QChar(0x00A0));
            break;
        case '_':
            symbol(QChar(0x2011));
            break;
        // A backslash before a line end is a paragraph break.
        case '\r':
        case '\n':
            paragraph();
            break;
        case '\\':
        case '{':
        // Escaped braces and backslashes are text.
        case '}':
            character(static_cast<unsigned char>(c));
            break;
        default:
            break; // \- optional hyphen, \| and the like show nothing
        }
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Both digits must be hex. On a bad digit the byte is dropped and the digits read so far are
    // consumed, while the bad character is read again by the next step: "\'4g" drops the 4 and
    // reads 'g' as text.
    void hexByte() {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            const int digit = m_pos < m_text.size() ? hexValue(m_text.at(m_pos)) : -1;
            if (digit < 0)
                return;
            value = value * 16 + digit;
            ++m_pos;
        }
        character(static_cast<unsigned char>(value), true);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void controlWord() {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isLetter(m_text.at(m_pos)))
            ++m_pos;
        // A name longer than kMaxWordLength is cut to its first 32 letters, and no word in the
        // table is that long.
        const std::string_view name(
            m_text.constData() + start,
            static_cast<std::size_t>(std::min<qsizetype>(m_pos - start, kMaxWordLength)));
        bool negative = false;
        // A '-' counts as a sign only when a digit follows it; otherwise it stays for the next
        // step.
        if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == '-' && isDigit(m_text.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        bool hasParameter = false;
        long long parameter = 0;
        int digits = 0;
        while (m_pos < m_text.size() && isDigit(m_text.at(m_pos))) {
            if (digits++ < kMaxParameterDigits)
                parameter = parameter * 10 + (m_text.at(m_pos) - '0');
            hasParameter = true;
            ++m_pos;
        }
        if (m_pos < m_text.size() && m_text.at(m_pos) == ' ')
            ++m_pos; // the delimiting space belongs to the word
        parameter = std::clamp(negative ? -parameter : parameter, -2147483648LL, 2147483647LL);
        const Word kind = wordKind(name);
        // \bin is handled before the fallback count, so it neither uses nor ends a fallback. The
        // length is clamped to the bytes left, so a large or negative length cannot move m_pos out
        // of range.
        if (kind.kind == Kind::Binary) {
            // Binary data of the given length follows the word: never read as text.
            m_pos +=
                std::clamp<qsizetype>(static_cast<qsizetype>(parameter), 0, m_text.size() - m_pos);
            return;
        }
        flushBytes(); // bytes so far belong to the formatting before this word
        if (kind.kind == Kind::Unicode) {
            m_skip = 0; // a further character ends the fallback of the one before
        } else if (m_skip > 0) {
            // Any other control word, known or not, stands for one fallback character and is
            // passed over.
            --m_skip;
            return;
        }
        word(kind, hasParameter, static_cast<int>(parameter));
    }

    // Red, Green and Blue must stay together and in this order, since colorComponent() gets their
    // offset from Red.
    enum class Kind {
        Unknown,
        Binary,
        Paragraph,
        Character,
        Unicode,
        UnicodeSkip,
        Bold,
        Italic,
        Underline,
        UnderlineNone,
        Plain,
        Font,
        FontSize,
        Foreground,
        Background,
        ParagraphDefaults,
        AlignLeft,
        AlignCenter,
        AlignRight,
        AlignJustify,
        FontCharset,
        Red,
        Green,
        Blue,
        CodePage,
        Mac,
        Pc,
        Pca,
        DefaultFont,
        FontTable,
        ColorTable,
        SkippedDestination
    };
    // character is the UTF-16 unit that a Character word inserts; other kinds leave it 0.
    struct Word {
        Kind kind = Kind::Unknown;
        char16_t character = 0;
    };

    // The table is built once, on first use. Its keys view string literals, which live for the
    // whole program.
    static Word wordKind(std::string_view name) {
        static const std::unordered_map<std::string_view, Word> words = [] {
            std::unordered_map<std::string_view, Word> table{
                {"bin", {Kind::Binary}},
                {"par", {Kind::Paragraph}},
                {"sect", {Kind::Paragraph}},
                {"page", {Kind::Paragraph}},
                {"line", {Kind::Character, QChar::LineSeparator}},
                {"tab", {Kind::Character, u'\t'}},
                {"emdash", {Kind::Character, 0x2014}},
                {"endash", {Kind::Character, 0x2013}},
                {"bullet", {Kind::Character, 0x2022}},
                {"lquote", {Kind::Character, 0x2018}},
                {"rquote", {Kind::Character, 0x2019}},
                {"ldblquote", {Kind::Character, 0x201C}},
                {"rdblquote", {Kind::Character, 0x201D}},
                {"emspace", {Kind::Character, 0x2003}},
                {"enspace", {Kind::Character, 0x2002}},
                {"qmspace", {Kind::Character, 0x2005}},
                {"zwj", {Kind::Character, 0x200D}},
                {"zwnj", {Kind::Character, 0x200C}},
                {"ltrmark", {Kind::Character, 0x200E}},
                {"rtlmark", {Kind::Character, 0x200F}},
                {"u", {Kind::Unicode}},
                {"uc", {Kind::UnicodeSkip}},
                {"b", {Kind::Bold}},
                {"i", {Kind::Italic}},
                {"ul", {Kind::Underline}},
                {"ulnone", {Kind::UnderlineNone}},
                {"plain", {Kind::Plain}},
                {"f", {Kind::Font}},
                {"fs", {Kind::FontSize}},
                {"cf", {Kind::Foreground}},
                {"cb", {Kind::Background}},
                {"highlight", {Kind::Background}},
                {"pard", {Kind::ParagraphDefaults}},
                {"ql", {Kind::AlignLeft}},
                {"qc", {Kind::AlignCenter}},
                {"qr", {Kind::AlignRight}},
                {"qj", {Kind::AlignJustify}},
                {"fcharset", {Kind::FontCharset}},
                {"red", {Kind::Red}},
                {"green", {Kind::Green}},
                {"blue", {Kind::Blue}},
                {"ansicpg", {Kind::CodePage}},
                {"mac", {Kind::Mac}},
                {"pc", {Kind::Pc}},
                {"pca", {Kind::Pca}},
                {"deff", {Kind::DefaultFont}},
                {"fonttbl", {Kind::FontTable}},
                {"colortbl", {Kind::ColorTable}}};
            // The other kinds of underline: dotted, double, wavy, words only, ...
            for (const char* kind : {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                     "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd",
                                     "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
                table.emplace(kind, Word{Kind::Underline});
            // Destinations that hold no text to show.
            for (const char* skipped : {"pict",
                                        "stylesheet",
                                        "info",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "fldinst",
                                        "object",
                                        "objdata",
                                        "themedata",
                                        "datastore",
                                        "listtable",
                                        "listoverridetable",
                                        "rsidtbl",
                                        "generator",
                                        "xmlnstbl",
                                        "falt",
                                        "panose",
                                        "bkmkstart",
                                        "bkmkend",
                                        "latentstyles",
                                        "colorschememapping",
                                        "filetbl",
                                        "revtbl",
                                        "nonshppict",
                                        "shp",
                                        "annotation",
                                        "atnid",
                                        "atnauthor",
                                        "private",
                                        "txe",
                                        "xe",
                                        "tc",
                                        "pgdsctbl",
                                        "userprops"})
                table.emplace(skipped, Word{Kind::SkippedDestination});
            return table;
        }();
        const auto found = words.find(name);
        // An unknown word comes back as Kind::Unknown and does nothing.
        return found == words.end() ? Word{} : found->second;
    }

    void word(Word word, bool hasParameter, int parameter) {
        GroupState& s = state();
        // A toggle is on without a parameter or with any non-zero one: "\b" and "\b1" set bold,
        // "\b0" clears it.
        const bool on = !hasParameter || parameter != 0;
        switch (word.kind) {
        case Kind::Unknown:
        case Kind::Binary:
            break;
        case Kind::Paragraph:
            paragraph();
            break;
        case Kind::Character:
            symbol(QChar(word.character));
            break;
        case Kind::Unicode:
            unicode(parameter);
            break;
        case Kind::UnicodeSkip:
            s.unicodeSkip = std::clamp(parameter, 0, 16);
            break;
        case Kind::Bold:
            s.bold = on;
            break;
        case Kind::Italic:
            s.italic = on;
            break;
        case Kind::Underline:
            s.underline = on;
            break;
        case Kind::UnderlineNone:
            s.underline = false;
            break;
        case Kind::Plain:
            resetCharacters(s);
            break;
        case Kind::Font:
            fontWord(parameter);
            break;
        case Kind::FontSize:
            // \fs is in half points: "\fs24" gives 12 point in charFormat(), and 0 keeps the
            // default size.
            s.halfPoints = std::clamp(parameter, 0, 3276);
            break;
        case Kind::Foreground:
            // Stored as given; charFormat() uses it only when it names a valid entry above 0.
            s.foreground = parameter;
            break;
        case Kind::Background:
            s.background = parameter;
            break;
        case Kind::ParagraphDefaults:
        // \pard resets only the alignment, the one paragraph formatting this reader keeps.
        case Kind::AlignLeft:
            s.alignment = Qt::AlignLeft;
            break;
        case Kind::AlignCenter:
            s.alignment = Qt::AlignHCenter;
            break;
        case Kind::AlignRight:
            s.alignment = Qt::AlignRight;
            break;
        case Kind::AlignJustify:
            s.alignment = Qt::AlignJustify;
            break;
        case Kind::FontCharset:
            // \fcharset applies only to the font entry being read in the table; elsewhere it is
            // ignored.
            if (s.destination == Destination::FontTable && m_fontNumber >= 0)
                m_fonts[m_fontNumber].codePage = codePageForCharset(parameter);
            break;
        case Kind::Red:
        case Kind::Green:
        case Kind::Blue:
            // Red, Green and Blue give offsets 0, 1 and 2.
            colorComponent(static_cast<int>(word.kind) - static_cast<int>(Kind::Red), parameter);
            break;
        case Kind::CodePage:
            // "\ansicpg0" or a negative value falls back to 1252.
            m_codePage = parameter > 0 ? parameter : 1252;
            break;
        case Kind::Mac:
            m_codePage = 10000;
            break;
        case Kind::Pc:
            m_codePage = 437;
            break;
        case Kind::Pca:
            m_codePage = 850;
            break;
        case Kind::DefaultFont:
            // The default font changes what font -1 stands for, so the cached formats are dropped.
            m_defaultFont = parameter;
            m_formats.clear();
            break;
        case Kind::FontTable:
            s.destination = Destination::FontTable;
            break;
        case Kind::ColorTable:
            s.destination = Destination::ColorTable;
            break;
        case Kind::SkippedDestination:
            s.destination = Destination::Skip;
            break;
        }
    }

    static void resetCharacters(GroupState& s) {
        s.font = -1;
        s.halfPoints = 0;
        s.bold = s.italic = s.underline = false;
        s.foreground = s.background = 0;
    }

    void unicode(int value) {
        if (state().destination != Destination::Text)
            return;
        const bool valid = value >= -32768 && value <= 65535;
        const char16_t unit =
            valid ? static_cast<char16_t>(value < 0 ? value + 65536 : value) : char16_t(0xFFFD);
        flushBytes();
        appendText(QChar(unit));
        m_skip = state().unicodeSkip;
    }

    void symbol(QChar c) {
        if (state().destination != Destination::Text)
            return;
        flushBytes();
        appendText(c);
    }

    void fontWord(int number) {
        if (state().destination == Destination::FontTable) {
            // In the table, \f starts a new entry, so the name gathered for the entry before is
            // finished first. Past kMaxFonts a new number is refused (-1) and its entry is
            // ignored, while numbers already in the table may be read again.
            finishFont();
            m_fontNumber = m_fonts.size() < kMaxFonts || m_fonts.contains(number) ? number : -1;
            // Indexing makes an empty entry, so the font exists for codePage() and \fcharset even
            // before its name comes.
            if (m_fontNumber >= 0)
                m_fonts[number];
        } else {
            state().font = number;
        }
    }

    void finishFont() {
        // An empty name leaves the entry's family unset, and charFormat() then sets no family for
        // it.
        const QString name = QString::fromLatin1(m_fontName).trimmed();
        if (!name.isEmpty() && m_fontNumber >= 0)
            m_fonts[m_fontNumber].family = name;
        m_fontName.clear();
        m_formats.clear(); // made with the tables as they were
    }

    // Red, green or blue (0, 1, 2) of the colour table's entry being read.
    void colorComponent(int component, int value) {
        if (state().destination != Destination::ColorTable)
            return;
        m_colorSet = true;
        // Components are held to 0..255: "\red300" gives 255.
        m_color[component] = std::clamp(value, 0, 255);
    }

    void finishColor() {
        // Past kMaxColors entries are dropped, so an index past the list gets no colour. An entry
        // with no component given is an invalid colour, which charFormat() skips.
        if (m_colors.size() < kMaxColors)
            m_colors.append(m_colorSet ? QColor(m_color[0], m_color[1], m_color[2]) : QColor());
        m_color[0] = m_color[1] = m_color[2] = 0;
        m_colorSet = false;
        m_formats.clear(); // made with the tables as they were
    }

    void paragraph() {
        if (state().destination != Destination::Text)
            return;
        // The text before the break goes in first and then gets the current alignment, so the
        // alignment applies to the paragraph being ended.
        flush();
        applyBlockFormat();
        // Past kMaxParagraphs the break is dropped and the document marked full, which ends the
        // read.
        if (m_limits.takeParagraph())
            m_cursor.insertBlock();
    }

    // Text waits until the formatting changes, then goes into the document in one piece.
    void appendText(QChar c) {
        // One character at a time is counted against the limit; once one is refused, the document
        // is full and nothing more is added.
        preparePending();
        if (m_limits.takeCharacters(m_pending.size(), 1) == 1)
            m_pending.append(c);
    }

    // A byte of the code page. Bytes wait until something else comes, then are decoded
    // together, so that a character of two bytes is whole whatever the value of its second
    // byte.
    void codePageByte(unsigned char byte) {
        // The code page is the current font's, else the document's. In UTF-8 a continuation byte
        // (10xxxxxx) never starts a new piece, and neither does the byte after a lead byte.
        const int page = codePage();
        // A long run is decoded in pieces, each ending where a character ends.
        if (m_bytes.size() >= kDecodePiece && !m_trailExpected &&
            !(page == 65001 && (byte & 0xC0) == 0x80))
            flushBytes();
        m_bytes.append(static_cast<char>(byte));
        // A lead byte expects its trail, and a trail is never taken as a lead: in code page 932
        // the bytes 0x81 0x81 make one character.
        m_trailExpected = !m_trailExpected && isLeadByte(page, byte);
    }

    // Text of other formatting than the waiting text makes that go in first.
    void preparePending() {
        // New text under other formatting sends the waiting text out first. The pending state is
        // taken only when nothing waits, so it is the state of the run's first character.
        if (!m_pending.isEmpty() && !m_pendingState.sameCharacters(state()))
            flush();
        if (m_pending.isEmpty())
            m_pendingState = state();
    }

    void flushBytes() {
        // Clearing the flag first means that a lead byte cut off by a control word or a brace no
        // longer pulls in the next byte.
        m_trailExpected = false;
        if (m_bytes.isEmpty())
            return;
        // Decoded with the code page of the current font; callers flush before a word or a closing
        // brace can change that font.
        const QString text = m_decoders.decode(codePage(), m_bytes);
        m_bytes.clear();
        // Decoded characters pass through appendText() one at a time, so they join the pending
        // text under the current formatting and count against the limit.
        for (const QChar c : text)
            appendText(c);
    }

    void flush() {
        flushBytes();
        if (m_pending.isEmpty())
            return;
        // Past kMaxRuns the text is not inserted but is still counted, and the document is full.
        if (m_limits.takeRun())
            m_cursor.insertText(m_pending, cachedFormat(m_pendingState));
        m_limits.addCharacters(m_pending.size());
        m_pending.truncate(0); // keeps its capacity for the next piece
    }

    int codePage() const {
        const auto font =
            m_fonts.constFind(m_groups.back().font >= 0 ? m_groups.back().font : m_defaultFont);
        if (font != m_fonts.constEnd() && font->codePage != 0)
            return font->codePage;
        return m_codePage;
    }

    // A document uses few formats: each is made once, and its hash is computed once.
    const QTextCharFormat& cachedFormat(const GroupState& s) {
        // A linear search over at most kMaxCachedFormats entries. The returned reference points
        // into m_formats and holds only until the next call, which may clear or grow the list.
        for (const auto& [state, format] : m_formats)
            if (state.sameCharacters(s))
                return format;
        if (m_formats.size() >= kMaxCachedFormats)
            m_formats.clear();
        m_formats.emplace_back(s, charFormat(s));
        return m_formats.back().second;
    }

    QTextCharFormat charFormat(const GroupState& s) const {
        QTextCharFormat format;
        // A family found in the font table is given with the document's default family after it as
        // a fallback.
        const auto font = m_fonts.constFind(s.font >= 0 ? s.font : m_defaultFont);
        if (font != m_fonts.constEnd() && !font->family.isEmpty())
            format.setFontFamilies({font->family, m_defaultFamily});
        if (s.halfPoints > 0)
            format.setFontPointSize(s.halfPoints / 2.0);
        format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline);
        // Index 0 is the automatic colour and sets nothing; neither does an index past the table
        // or an entry without components.
        if (s.foreground > 0 && s.foreground < m_colors.size() && m_colors[s.foreground].isValid())
            format.setForeground(m_colors[s.foreground]);
        if (s.background > 0 && s.background < m_colors.size() && m_colors[s.background].isValid())
            format.setBackground(m_colors[s.background]);
        return format;
    }

    // The paragraph ending gets its alignment. A new block starts with the format of the one
    // before it, so the format is set only when the alignment changes: setting it costs as
    // much as inserting the paragraph's text.
    void applyBlockFormat() {
        const Qt::Alignment alignment = m_groups.back().alignment;
        // m_blockAlignment starts empty, so the first paragraph always gets its format set.
        if (m_blockAlignment == alignment)
            return;
        QTextBlockFormat format;
        format.setAlignment(alignment);
        m_cursor.setBlockFormat(format);
        m_blockAlignment = alignment;
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QString m_defaultFamily;
    std::vector<GroupState> m_groups;
    std::size_t m_overflow = 0;
    int m_skip = 0; // characters still to pass over after a \u
    int m_codePage = 1252;
    // The font number used while a group has named none, set by \deff.
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    // The font table entry being read, or -1 when there is none or it was refused.
    int m_fontNumber = -1;
    QByteArray m_fontName;
    QList<QColor> m_colors;
    // Components of the colour entry being read; each ';' resets them.
    int m_color[3] = {0, 0, 0};
    bool m_colorSet = false;
    QByteArray m_bytes;
    bool m_trailExpected = false; // the last byte in m_bytes is a lead byte
    DocumentLimits m_limits;
    // Text waiting to go in under m_pendingState; it is counted against the limits only when
    // flushed.
    QString m_pending;
    GroupState m_pendingState;
    std::optional<Qt::Alignment> m_blockAlignment; // of the block the cursor is in
    Decoders m_decoders;
    // Character states with their formats, searched by cachedFormat() and cleared whenever the
    // tables or the default font change.
    std::vector<std::pair<GroupState, QTextCharFormat>> m_formats;
};

// Plain text within the same limits as a document.
void fillPlainText(QTextDocument& document, const QByteArray& text) {
    QString plain = QString::fromUtf8(text);
    // Lines are counted by '\n' within the character limit. With kMaxParagraphs lines already
    // begun, the text ends just before the line end that would start one more.
    qsizetype end = std::min(plain.size(), kMaxCharacters);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i)
        if (plain[i] == QLatin1Char('\n') && ++lines > kMaxParagraphs)
            end = i;
    // True when either limit shortened the text, and only then is the note added.
    const bool cut = end < plain.size();
    plain.truncate(end);
    document.setPlainText(plain);
    if (cut) {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        showTruncation(cursor);
    }
}

} // namespace

bool looksLikeRtf(const QByteArray& text) {
    qsizetype start = 0;
    // Leading white space, as QChar::isSpace judges each byte, is skipped. The test is
    // case-sensitive, so "{\RTF" is read as plain text.
    while (start < text.size() && QChar::isSpace(static_cast<uchar>(text.at(start))))
        ++start;
    return QByteArrayView(text).sliced(start).startsWith("{\\rtf");
}

void fillDocument(QTextDocument& document, const QByteArray& text) {
    // Undo is off while filling, so the clear and the insertions leave nothing to undo; the
    // caller's setting is restored afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    if (looksLikeRtf(text))
        Reader(document, text).read();
    else
        fillPlainText(document, text);
    document.setUndoRedoEnabled(undo);
}

} // namespace fp::update::rtf
