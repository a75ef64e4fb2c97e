/*
 * Chooses Verdana when the font database has it and DejaVu Sans otherwise, both for fonts built
 * here and, by a substitution, for fonts that name Verdana elsewhere.
 */
#include "controls/Fonts.h"

#include <QFontDatabase>

namespace fp::controls {

namespace {
const QString verdana = QStringLiteral("Verdana");
const QString fallback = QStringLiteral("DejaVu Sans");
} // namespace

QString verdanaFamily() {
    return QFontDatabase::hasFamily(verdana) ? verdana : fallback;
}

QFont verdanaFont(qreal pointSize, QFont::Weight weight, bool italic) {
    QFont font(verdanaFamily());
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

void installVerdanaSubstitute() {
    if (!QFontDatabase::hasFamily(verdana))
        QFont::insertSubstitution(verdana, fallback);
}

} // namespace fp::controls
