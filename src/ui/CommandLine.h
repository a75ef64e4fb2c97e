#pragma once

#include <QString>
#include <QStringList>

namespace fp::ui {

// What the arguments ask for before any window exists. Options follow the usual form
// ("--help", "--version"); everything else is the program's own command line: "/R" restores
// the other list, any other text names a site.
struct CommandLineRequest {
    enum Kind { Run, PrintHelp, PrintVersion, Refuse };
    Kind kind = Run;
    QString output; // what to print for PrintHelp, PrintVersion and Refuse
};

CommandLineRequest requestOf(const QStringList& arguments);

// Prints the request's output (help and version to standard output, a refusal to standard
// error) and gives the process's exit status.
int answerWithoutWindow(const CommandLineRequest& request);

} // namespace fp::ui
