#pragma once

#include <QByteArrayView>
#include <QString>

namespace fp::sites {

// True for a hosts line that the machine itself needs: a loop-back address (127.0.0.0/8 or
// ::1) followed only by localhost-style names ("localhost", "ip6-localhost", "*.localhost",
// ...) or the machine's own host name (or a name beginning with it and a dot). Clearing the
// list keeps these lines: without them the machine's own names stop resolving.
bool isSystemNameLine(QByteArrayView line, const QString& machineHostName);

// True for a line whose address is a loop-back address, whatever names follow it.
bool isLoopBackLine(QByteArrayView line);

} // namespace fp::sites
