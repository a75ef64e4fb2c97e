#include "platform/LogText.h"

#include <gtest/gtest.h>

namespace fp::platform {
namespace {

TEST(LogText, ControlCharactersAreWrittenOut) {
    struct Case {
        QString text;
        QString escaped;
    };
    const Case cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
        {QStringLiteral("\x1b[2J") + QChar(0) + QChar(0x7f), QStringLiteral("\\x1b[2J\\x00\\x7f")},
        {QStringLiteral("next") + QChar(0x85) + QStringLiteral("line"),
         QStringLiteral("next\\x85line")},
        {QStringLiteral("caf\u00e9 \u2014 \U0001F600 \\n"),
         QStringLiteral("caf\u00e9 \u2014 \U0001F600 \\n")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeControls(c.text), c.escaped) << c.text.toStdString();
        // Escaped text is escaped already: no second layer changes it.
        EXPECT_EQ(escapeControls(c.escaped), c.escaped) << c.text.toStdString();
    }
}

// A field is cut at its bound, its escapes counted, never inside an escape or a character
// outside the basic plane, with an ellipsis where it was cut.
TEST(LogText, FieldsAreCutAtTheirBound) {
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString text;
        qsizetype bound;
        QString field;
    };
    const Case cases[] = {
        {QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
        {QStringLiteral("abcdefg"), 6, QStringLiteral("abcde") + ellipsis},
        {QStringLiteral("ab\ncd"), 6, QStringLiteral("ab\\ncd")},
        {QStringLiteral("abcd\ne"), 6, QStringLiteral("abcd") + ellipsis},
        {QStringLiteral("abcd\U0001F600e"), 6, QStringLiteral("abcd") + ellipsis},
        {QStringLiteral("abc\U0001F600ef"), 6, QStringLiteral("abc\U0001F600") + ellipsis},
        {QString(), 6, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logField(c.text, c.bound), c.field) << c.text.toStdString();
    const QString flood = QString(1024 * 1024, QLatin1Char('\n'));
    EXPECT_EQ(logField(flood), QStringLiteral("\\n").repeated(127) + ellipsis);
}

} // namespace
} // namespace fp::platform
