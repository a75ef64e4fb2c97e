/*
 * A label that draws each CR, LF or CR LF in a plain-text message as a line break, while text()
 * keeps the message as it was set. paintEvent draws the text through shownText only when a CR is
 * present, and otherwise leaves drawing to QLabel.
 */
#include "ui/MessageLabel.h"

#include <QPainter>
#include <QStyle>

namespace fp::ui {

MessageLabel::MessageLabel(QWidget* parent) : QLabel(parent) {}

QString MessageLabel::shownText() const {
    QString shown = text();
    // CR LF is replaced first, so it becomes one line feed rather than two. "a\r\n\rb" becomes
    // "a\n\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void MessageLabel::paintEvent(QPaintEvent* event) {
    // Rich text, and text without any CR, is drawn by QLabel as usual.
    if (textFormat() != Qt::PlainText || !text().contains(QLatin1Char('\r'))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace fp::ui
