#pragma once

#include <QtGlobal>

namespace fp::platform {

// A window's native id (QWidget::winId()); 0 names none.
using WindowHandle = quintptr;

} // namespace fp::platform
