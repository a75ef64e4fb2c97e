#pragma once

#include <QByteArrayView>
#include <QString>

namespace fp::sites {

// True for a hosts line that the machine itself needs: a line the program did not write (see
// isSiteEntry) whose address is a loop-back address (127.0.0.0/8 or ::1) and which names a
// localhost-style name ("localhost", "ip6-localhost", "*.localhost", ...) or the machine's own
// host name (or a name beginning with it and a dot), whatever other names it carries. Clearing
// the list keeps these lines, deleting or changing them is refused, and the privileged helper
// refuses a save without them: without them the machine's own names stop resolving. A line the
// program wrote is the user's pin, even of "localhost", and may go.
bool isSystemNameLine(QByteArrayView line, const QString& machineHostName);

// False when a line's first byte alone rules out a loop-back line (and so a line of the
// machine's own names): what a reader of a large file tells without decoding the line.
bool mayStartLoopBackLine(char firstByte);

// True for a line whose address is a loop-back address, whatever names follow it.
bool isLoopBackLine(QByteArrayView line);

} // namespace fp::sites
