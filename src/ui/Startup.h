#pragma once

#include <QString>
#include <QStringList>

namespace fp::ui {

// The command line as one text, the arguments after the program's name joined by blanks.
QString commandLineOf(const QStringList& arguments);

// The site named on the command line: all of it but its first character, unless it is
// empty or exactly the restore switch "/R".
QString startupUrlOf(const QString& commandLine);

// The start-up routine: the ErrorHandler first, a second instance ends silently, the main
// window loads and shows; returns the process's exit code when the window has closed.
int runFleetpath(int argc, char** argv);

} // namespace fp::ui
