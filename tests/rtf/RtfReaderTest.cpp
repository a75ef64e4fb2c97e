#include "update/rtf/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include "support/CpuTime.h"

using fp::update::rtf::fillDocument;
using fp::update::rtf::looksLikeRtf;

namespace {

// The document's text with paragraphs ended by "\n" and every other character as read.
QString textOf(const QByteArray& rtf) {
    QTextDocument document;
    fillDocument(document, rtf);
    return document.toRawText().replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
}

// The character format at the first occurrence of `word`.
QTextCharFormat formatAt(const QTextDocument& document, const QString& word) {
    const QTextCursor found = document.find(word);
    QTextCursor cursor(found.block());
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

struct TextCase {
    const char* rtf;
    const char* text; // UTF-8
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsTheText) {
    const TextCase c = GetParam();
    EXPECT_EQ(textOf(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfText,
    ::testing::Values(
        TextCase{"{\\rtf1 Hello}", "Hello"}, TextCase{"{\\rtf1\\ansi One\\par Two}", "One\nTwo"},
        TextCase{"{\\rtf1 a\\tab b\\line c}", "a\tb\u2028c"},
        // Escaped braces and backslash; a source line end means nothing.
        TextCase{"{\\rtf1 \\{x\\}\\\\\r\ny}", "{x}\\y"},
        // \'hh in the document's code page, 1252 by default.
        TextCase{"{\\rtf1 caf\\'e9 \\'80}", "caf\u00e9 \u20ac"},
        TextCase{"{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}", "\u0414\u0430"},
        // \uN with its fallback, skipped by \ucN.
        TextCase{"{\\rtf1 \\u8364?x}", "\u20acx"},
        TextCase{"{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\u20acx"},
        TextCase{"{\\rtf1\\uc0 \\u-3913 x}", "\uf0b7x"},
        TextCase{"{\\rtf1 \\u55357?\\u56832?}", "\U0001F600"},
        // Destinations that hold no text.
        TextCase{"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                 "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\*\\generator G;}Body}",
                 "Body"},
        TextCase{"{\\rtf1 A{\\pict\\wmetafile8 0123abcdef}B{\\*\\unknown hidden}C}", "ABC"},
        TextCase{"{\\rtf1 x\\bin3 }}}y}", "xy"},
        TextCase{"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}}", "link"},
        TextCase{"{\\rtf1 \\emdash\\bullet\\ldblquote q\\rdblquote\\~}",
                 "\u2014\u2022\u201cq\u201d\u00a0"},
        // Unknown control words, some with parameters, are passed over.
        TextCase{"{\\rtf1\\zzz12\\qqq-5 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop text}",
                 "text"},
        // Truncated documents keep what they hold.
        TextCase{"{\\rtf1 {\\b half", "half"}, TextCase{"{\\rtf1 x\\", "x"},
        TextCase{"{\\rtf1 x\\'", "x"}, TextCase{"{\\rtf1 x\\'4", "x"},
        TextCase{"{\\rtf1 x}}}}y", "xy"}));

TEST(RtfFormatting, FontsSizesStylesAndColours) {
    QTextDocument document;
    fillDocument(document, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Verdana;}{\\f1\\froman "
                           "Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128"
                           "\\blue0;}\\f0\\fs17 plain {\\b bold} {\\i italic} {\\ul under}"
                           "{\\ulnone  none} {\\f1\\fs40 big} {\\cf1 red} {\\cf2\\highlight1 green}"
                           "\\b\\plain  reset}");
    EXPECT_EQ(formatAt(document, QStringLiteral("plain")).fontFamilies().toStringList().value(0),
              QStringLiteral("Verdana"));
    EXPECT_DOUBLE_EQ(formatAt(document, QStringLiteral("plain")).fontPointSize(), 8.5);
    EXPECT_EQ(formatAt(document, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(document, QStringLiteral("plain")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(document, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatAt(document, QStringLiteral("under")).fontUnderline());
    EXPECT_FALSE(formatAt(document, QStringLiteral("none")).fontUnderline());
    EXPECT_EQ(formatAt(document, QStringLiteral("big")).fontFamilies().toStringList().value(0),
              QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(formatAt(document, QStringLiteral("big")).fontPointSize(), 20.0);
    EXPECT_EQ(formatAt(document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(document, QStringLiteral("green")).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(document, QStringLiteral("green")).background().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(document, QStringLiteral("reset")).fontWeight(), QFont::Normal);
    EXPECT_FALSE(
        formatAt(document, QStringLiteral("reset")).hasProperty(QTextFormat::FontPointSize));
}

TEST(RtfFormatting, ParagraphAlignment) {
    QTextDocument document;
    fillDocument(document, "{\\rtf1\\qc centred\\par\\pard right is \\qr here\\par\\qj just\\par "
                           "\\pard left}");
    ASSERT_EQ(document.blockCount(), 4);
    EXPECT_EQ(document.findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(document.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(document.findBlockByNumber(2).blockFormat().alignment(), Qt::AlignJustify);
    EXPECT_EQ(document.findBlockByNumber(3).blockFormat().alignment(), Qt::AlignLeft);
}

TEST(RtfFormatting, AFontsCharsetGivesItsCodePage) {
    EXPECT_EQ(textOf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1 \\'c4"
                     "\\f0 \\'c4}"),
              QStringLiteral("\u0414\u00c4"));
}

// A double-byte code page decodes each run of \'hh as a whole: the second byte of a
// character belongs to it whatever its value, also when it is below 0x80 or comes as plain
// text (a literal or an escaped symbol) after the first.
TEST(RtfFormatting, DoubleByteCodePagesDecodeEachCharacterWhole) {
    struct Case {
        const char* rtf;
        const char* text; // UTF-8
    };
    const Case cases[] = {
        // Shift-JIS: 工 is 8D 48, あ 82 A0, 表 95 5C.
        {"{\\rtf1\\ansi\\ansicpg932 \\'8d\\'48}", "\u5de5"},
        {"{\\rtf1\\ansi\\ansicpg932 \\'8d\\'48\\'82\\'a0H}", "\u5de5\u3042H"},
        {"{\\rtf1\\ansi\\ansicpg932 \\'8dH\\'95\\\\ \\'95\\'5c}", "\u5de5\u8868 \u8868"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Gothic;}}\\f1 \\'8d\\'48\\f0  \\'e9}",
         "\u5de5 \u00e9"},
        // GBK: 丂 is 81 40, 工 B9 A4.
        {"{\\rtf1\\ansi\\ansicpg936 \\'81\\'40\\'b9\\'a4}", "\u4e02\u5de5"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'81\\'40}", "\u4e02"},
        // Big5: 工 is A4 75.
        {"{\\rtf1\\ansi\\ansicpg950 \\'a4\\'75}", "\u5de5"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a4u}", "\u5de5"},
        // Unified Hangul: 가 is B0 A1, 갂 81 41.
        {"{\\rtf1\\ansi\\ansicpg949 \\'b0\\'a1\\'81\\'41}", "\uac00\uac02"},
        // Single-byte code pages are unchanged: an escaped ASCII byte is that character.
        {"{\\rtf1\\ansi\\ansicpg1252 \\'41\\'e9H}", "A\u00e9H"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfNotRtf, OtherTextIsShownAsPlainText) {
    EXPECT_FALSE(looksLikeRtf("<html><body>404</body></html>"));
    EXPECT_TRUE(looksLikeRtf("  \r\n{\\rtf1 x}"));
    EXPECT_EQ(textOf("<html><b>404</b></html>"), QStringLiteral("<html><b>404</b></html>"));
    EXPECT_EQ(textOf("plain caf\xc3\xa9\nline"), QStringLiteral("plain caf\u00e9\nline"));
    EXPECT_EQ(textOf(""), QString());
}

TEST(RtfBadInput, DeepNestingNeitherOverflowsNorLosesText) {
    for (const int depth : {10000, 200000}) {
        const QByteArray rtf =
            "{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " after}";
        EXPECT_EQ(textOf(rtf), QStringLiteral("deep after")) << depth;
    }
}

TEST(RtfBadInput, BinaryAndUnknownWordsAreSurvived) {
    QByteArray binary(1 << 16, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) & 0xff);
    textOf("{\\rtf1 " + binary);
    QByteArray words = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        words += "\\unknownword" + QByteArray::number(i) + ' ';
    EXPECT_EQ(textOf(words + "end}"), QStringLiteral("end"));
    // Parameters out of range are bounded: the character is replaced, its fallback of at most
    // 16 characters skipped.
    EXPECT_EQ(textOf("{\\rtf1 \\fs99999999999999999999 \\uc999999999999 \\u99999999999 "
                     "abcdefghijklmnopqrstuvwxyz}"),
              QStringLiteral("\uFFFDqrstuvwxyz"));
}

// The document a reply makes is bounded: past so many paragraphs, runs of text and characters
// the rest is left out and a last paragraph says so, in time that grows with what is shown,
// not with what was sent (a million paragraphs took seconds). The bound on time is generous;
// the figures are in bench_rtf.
TEST(RtfBadInput, ADocumentTooLargeToShowIsCutShortAndSaysSo) {
    using namespace fp::update::rtf;
    QByteArray paragraphs = "{\\rtf1 ";
    for (int i = 0; i < 1000000; ++i)
        paragraphs += "\\par ";
    QByteArray runs = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        runs += i % 2 ? "{\\b x}" : "{\\i y}";
    QByteArray plainLines;
    for (int i = 0; i < 1000000; ++i)
        plainLines += "line\n";
    struct Case {
        const char* what;
        QByteArray text;
        int blocks;        // without the note
        qsizetype longest; // most characters shown, without the note
    };
    const Case cases[] = {
        {"a million paragraphs", paragraphs + '}', kMaxParagraphs + 1, kMaxParagraphs + 1},
        {"runs of text in ever other formats", runs + '}', 1, kMaxRuns},
        {"characters in one run", "{\\rtf1 " + QByteArray(3000000, 'c') + '}', 1, kMaxCharacters},
        {"decoded characters in one run",
         "{\\rtf1 " + QByteArray(2500000, 'x').replace("x", "\\'e9") + '}', 1, kMaxCharacters},
        {"plain text lines", plainLines, kMaxParagraphs, kMaxParagraphs * 5},
        {"plain text characters", QByteArray(3000000, 'p'), 1, kMaxCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument document;
        EXPECT_LT(fp::test::cpuSecondsOf([&] { fillDocument(document, c.text); }), 3.0);
        ASSERT_EQ(document.blockCount(), c.blocks + 1);
        EXPECT_EQ(document.lastBlock().text(), QLatin1String(kTruncationNote));
        EXPECT_LE(document.characterCount() - document.lastBlock().length(), c.longest + 1);
    }
    // What fits is shown whole, without the note.
    QByteArray fits = "{\\rtf1 ";
    for (int i = 1; i < kMaxParagraphs; ++i)
        fits += "\\par ";
    QTextDocument document;
    fillDocument(document, fits + "end}");
    EXPECT_EQ(document.blockCount(), kMaxParagraphs);
    EXPECT_EQ(document.lastBlock().text(), QStringLiteral("end"));
}

TEST(RtfDocument, AnotherFillReplacesTheContent) {
    QTextDocument document;
    fillDocument(document, "{\\rtf1 first}");
    fillDocument(document, "{\\rtf1 second}");
    EXPECT_EQ(document.toPlainText(), QStringLiteral("second"));
    EXPECT_FALSE(document.isUndoAvailable());
}

} // namespace
