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

// The error told when the hosts file changed under a rewrite.
QString fileChangedText();

// What carries out a sub-command.
using CommandHandler = int (*)(const Invocation& invocation, Console& console);

// The command line from its arguments (without the program's name) to its exit status, with
// `refresh` carrying out that sub-command.
int runCommandLine(const QStringList& arguments, Console& console, CommandHandler refresh);

// The whole of a fleetpathctl executable: the command line of the process, run with
// `refresh`, to the exit status.
int commandLineMain(int argc, char* argv[], CommandHandler refresh);

} // namespace fp::ctl
