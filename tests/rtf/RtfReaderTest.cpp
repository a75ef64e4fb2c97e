#include "update/rtf/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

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

TEST(RtfDocument, AnotherFillReplacesTheContent) {
    QTextDocument document;
    fillDocument(document, "{\\rtf1 first}");
    fillDocument(document, "{\\rtf1 second}");
    EXPECT_EQ(document.toPlainText(), QStringLiteral("second"));
    EXPECT_FALSE(document.isUndoAvailable());
}

} // namespace
