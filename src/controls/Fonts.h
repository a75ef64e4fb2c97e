#pragma once

#include <QFont>
#include <QString>

namespace fp::controls {

// The forms' typeface: "Verdana" where installed, else "DejaVu Sans".
QString verdanaFamily();

// A font of the forms' typeface, e.g. verdanaFont(8.25, QFont::Bold) for the buttons.
QFont verdanaFont(qreal pointSize, QFont::Weight weight = QFont::Normal, bool italic = false);

// Lets fonts that name "Verdana" (as the .ui files do) fall back to "DejaVu Sans" when
// Verdana is not installed. Call once after QApplication exists; calling again is harmless.
void installVerdanaSubstitute();

} // namespace fp::controls
