#pragma once

#include <QPalette>

namespace fp::controls {

// The palette the forms were designed on: light grey faces, black text, white boxes, a mid
// blue highlight. The forms keep it as a whole, whatever the desktop's palette: their fixed
// colours (black links and captions, grey text boxes, white embossed copies, the grey banner)
// only read on the faces they were designed for, and a dark desktop palette put them on dark
// grey. Every text the forms draw on it keeps a contrast of at least 4.5:1: black and white
// captions alike on the highlight of the buttons and of a selected row.
QPalette designedPalette();

// Makes the designed palette the program's: every form and dialog takes it, and the colours a
// control sets for itself stay. A palette given to a form alone would not reach the controls
// of a form with a style sheet (the main window, and the dialogs it owns). An application
// style sheet (Qt's -stylesheet option) is set aside for the same reason: it would recolour
// the faces under the fixed colours, and a dark one hid the black ones.
void useDesignedLook();

} // namespace fp::controls
