#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fp::ctl {

enum class Command { Help, Version, List, Add, Remove, Refresh, Restore, Repair };

// What the command line asks for.
struct Invocation {
    Command command = Command::Help;
    bool json = false;
    bool dryRun = false;
    bool yes = false;
    std::optional<QString> comment;
    QStringList operands; // the URL of add, the hosts of remove and refresh
};

// The command line read, or why it cannot be (a usage error: exit status 2).
struct Parsed {
    std::optional<Invocation> invocation;
    QString usageError;
};

// Reads the arguments after the program's name: a sub-command, its options (anywhere after
// it; "--" ends them) and its operands.
Parsed parseArguments(const QStringList& arguments);

// The text of --help.
QString helpText();

} // namespace fp::ctl
