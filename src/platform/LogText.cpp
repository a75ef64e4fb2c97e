#include "platform/LogText.h"

#include <algorithm>
#include <limits>

namespace fp::platform {

namespace {

const QChar kEllipsis(0x2026);

bool isControl(QChar c) {
    return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
}

// How a control character is written out.
QString escaped(QChar c) {
    switch (c.unicode()) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
}

// Escapes the text up to `bound` characters of output; true when all of it fitted. A
// character outside the basic plane (a surrogate pair) goes whole or not at all.
bool escapeInto(QString& out, QStringView text, qsizetype bound) {
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (isControl(c)) {
            const QString shown = escaped(c);
            if (out.size() + shown.size() > bound)
                return false;
            out += shown;
            ++at;
            continue;
        }
        const qsizetype length =
            c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
        if (out.size() + length > bound)
            return false;
        out += text.sliced(at, length);
        at += length;
    }
    return true;
}

} // namespace

QString escapeControls(QStringView text) {
    QString out;
    out.reserve(text.size());
    escapeInto(out, text, std::numeric_limits<qsizetype>::max());
    return out;
}

QString logField(QStringView text, qsizetype bound) {
    QString out;
    if (text.size() <= bound && escapeInto(out, text, bound))
        return out;
    // Escapes only lengthen the text: its first `bound` characters fill the room, so a flood
    // costs no more than the bound.
    out.clear();
    escapeInto(out, text.first(std::min(text.size(), bound)), std::max<qsizetype>(bound - 1, 0));
    return out + kEllipsis;
}

} // namespace fp::platform
