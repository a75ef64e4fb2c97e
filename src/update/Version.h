#pragma once

#include <QString>

namespace fp::update {

// Compares two version texts character by character by character code, with no change of
// case, no trimming and no conversion to numbers: the first differing character decides, and
// a text that is the start of the other is the smaller. Negative, zero or positive.
int compareVersionText(const QString& left, const QString& right);

// True when the server's version text is greater than the program's own: "3.0.1", "3.1",
// "4", "3.0.0\r\n" and an HTML page ('<' is greater than any digit) are newer than "3.0.0";
// "3.0.0", "10.0.0" and "" are not.
bool isNewerVersion(const QString& serverReply, const QString& ownVersion);

// The program's own version text, major.minor.revision: "3.0.0".
QString ownVersionText();

} // namespace fp::update
