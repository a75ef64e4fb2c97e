#pragma once

namespace fp::controls {

// Makes the controls known to assistive technology as the Qt widgets they stand for: the
// button and the picture button as push buttons, the link as a link, the progress bar with its
// value, the embossed label and the heading band as one label each. Every control's constructor
// calls it; only the first call does anything.
void installControlsAccessibility();

} // namespace fp::controls
