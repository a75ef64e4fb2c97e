#pragma once

#include <QString>

class QLabel;

namespace fp::ui {

// Registers the pictures compiled into the program; the forms' library is static, so the
// linker keeps them only when something calls this. Safe to call more than once.
void initResources();

// Shows one of the program's pictures ("exclamation", "information", "question", "book",
// "clipart") in a picture label, drawn at the label's size for the screen it is on.
void showPicture(QLabel* label, const QString& name);

} // namespace fp::ui
