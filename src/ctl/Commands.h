#pragma once

#include "ctl/Arguments.h"
#include "ctl/Console.h"

namespace fp::ctl {

// The exit statuses, as systemd's tools have them.
enum ExitStatus : int { Success = 0, Failure = 1, UsageError = 2 };

// Carries out one sub-command. Run-time failures (fp::RuntimeError) are thrown to the caller,
// which reports them; a failure a command reports itself is its status.
int list(const Invocation& invocation, Console& console);
int add(const Invocation& invocation, Console& console);
int remove(const Invocation& invocation, Console& console);
int refresh(const Invocation& invocation, Console& console);
int restore(const Invocation& invocation, Console& console);
int repair(const Invocation& invocation, Console& console);

// The error told when the hosts file changed under a rewrite.
QString fileChangedText();

// What is told when an interrupted write left beside the hosts file what this user may not
// tidy: the file may be torn (a command that would change it refuses), or only temporary files
// of a save are left.
QString tornFileText();
QString tornFileRefusalText();
QString temporariesLeftText();

// The command line from its arguments (without the program's name) to its exit status.
int runCommandLine(const QStringList& arguments, Console& console);

// The whole of fleetpathctl's full program: the command line of the process to the exit status.
int commandLineMain(int argc, char* argv[]);

} // namespace fp::ctl
