/*
 * Turns the arguments after the program's name into an Invocation or a usage error. parseArguments
 * looks for help anywhere before "--", then for --version as the first argument, then finds the
 * sub-command in kSubCommands. Each later argument becomes an operand, or an option checked
 * against that sub-command's option mask, and the operand count is checked last. The two tables
 * drive all matching, and each Option is a single bit, so a sub-command's accepted options combine
 * with "|".
 */
#include "ctl/Arguments.h"

#include <array>

namespace fp::ctl {

namespace {

// One bit per option, so a sub-command's accepted set is an OR of them and parseArguments tests
// membership with "&".
enum Option : unsigned { Json = 1, DryRun = 2, Yes = 4, Comment = 8 };

// One row of the command table: the typed name, the Command it becomes, the option mask it accepts
// and its range of operand counts; operandsName fills the "needs a" and "one %1" error messages.
struct SubCommand {
    const char* name;
    Command command;
    unsigned options; // the options it takes
    int minOperands;
    int maxOperands; // -1: any number
    const char* operandsName;
};

// For example, "remove" takes no options and one or more HOSTs (min 1, max -1), while "add" takes
// exactly one URL and only --comment.
constexpr std::array kSubCommands{
    SubCommand{"list", Command::List, Json, 0, 0, ""},
    SubCommand{"add", Command::Add, Comment, 1, 1, "URL"},
    SubCommand{"remove", Command::Remove, 0, 1, -1, "HOST"},
    SubCommand{"refresh", Command::Refresh, Json | DryRun, 0, -1, "HOST"},
    SubCommand{"restore", Command::Restore, Yes, 0, 0, ""},
    SubCommand{"repair", Command::Repair, 0, 0, 0, ""},
};

struct OptionName {
    const char* name;
    Option option;
};

constexpr std::array kOptions{
    OptionName{"--json", Json},
    OptionName{"--dry-run", DryRun},
    OptionName{"--yes", Yes},
    OptionName{"--comment", Comment},
};

// The other fields keep Invocation's defaults: no flags, no comment, no operands.
Invocation invocationOf(Command command) {
    Invocation invocation;
    invocation.command = command;
    return invocation;
}

// With no invocation, runCommandLine prints the text and exits with status 2.
Parsed usageError(QString text) {
    return {std::nullopt, std::move(text)};
}

// A linear search over the static table, so the pointer it returns stays valid for the whole run;
// an unknown name gives nullptr.
const SubCommand* findSubCommand(const QString& name) {
    for (const SubCommand& sub : kSubCommands)
        if (name == QLatin1String(sub.name))
            return &sub;
    return nullptr;
}

// Matches whole names only, so the caller strips any "=value" before calling.
std::optional<Option> findOption(const QString& name) {
    for (const OptionName& option : kOptions)
        if (name == QLatin1String(option.name))
            return option.option;
    return std::nullopt;
}

// Help wins over an unknown command or a bad option, but only before "--": in "remove -- --help",
// "--help" is an operand.
bool wantsHelp(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return true;
    }
    return false;
}

// Json, DryRun and Yes ignore the value. Only Comment stores it, so a repeated --comment keeps the
// last one.
void set(Invocation& invocation, Option option, const QString& value) {
    switch (option) {
    case Json:
        invocation.json = true;
        break;
    case DryRun:
        invocation.dryRun = true;
        break;
    case Yes:
        invocation.yes = true;
        break;
    case Comment:
        invocation.comment = value;
        break;
    }
}

} // namespace

Parsed parseArguments(const QStringList& arguments) {
    if (wantsHelp(arguments))
        return {Invocation{}, {}};
    if (arguments.isEmpty())
        return usageError(QStringLiteral("a command is needed (list, add, remove, refresh, "
                                         "restore, repair); see --help"));
    // --version counts only as the first argument; "list --version" fails because list does not
    // take that option.
    if (arguments.first() == QLatin1String("--version"))
        return {invocationOf(Command::Version), {}};
    const SubCommand* sub = findSubCommand(arguments.first());
    if (!sub)
        return usageError(QStringLiteral("unknown command \"") + arguments.first() +
                          QStringLiteral("\"; see --help"));
    Invocation invocation = invocationOf(sub->command);
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" and everything after "--" are operands, and options may sit between operands:
        // "refresh a.example --json b.example" gives two hosts with json set.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            invocation.operands.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Splits at the first "=", so "--comment=a=b" gives the name "--comment" and the value
        // "a=b".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const std::optional<Option> option = findOption(name);
        // An unknown option and a known one this sub-command does not take get the same message.
        if (!option || !(sub->options & *option))
            return usageError(QStringLiteral("%1 does not take the option %2")
                                  .arg(QLatin1String(sub->name), name));
        QString value;
        // The next argument is taken even if it starts with "-": "add u --comment --yes" sets the
        // comment to "--yes".
        if (*option == Comment) {
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return usageError(QStringLiteral("--comment needs a text"));
        } else if (equals >= 0) {
            return usageError(name + QStringLiteral(" takes no value"));
        }
        set(invocation, *option, value);
    }
    // Counted after the loop, so operands given before and after options all count.
    const auto operands = static_cast<int>(invocation.operands.size());
    if (operands < sub->minOperands)
        return usageError(QStringLiteral("%1 needs a %2")
                              .arg(QLatin1String(sub->name), QLatin1String(sub->operandsName)));
    // Quotes the first extra operand: for "add a b", maxOperands is 1, so operands[1] is "b".
    if (sub->maxOperands >= 0 && operands > sub->maxOperands)
        return usageError(QStringLiteral("%1 takes %2; \"%3\" is one too many")
                              .arg(QLatin1String(sub->name),
                                   sub->maxOperands == 0 ? QStringLiteral("no arguments")
                                                         : QStringLiteral("one %1").arg(
                                                               QLatin1String(sub->operandsName)),
                                   invocation.operands[sub->maxOperands]));
    return {invocation, {}};
}

// Plain text the parser never reads, so a change to kSubCommands or kOptions needs a matching
// change here.
QString helpText() {
    return QStringLiteral(
        "Usage: fleetpathctl COMMAND [OPTIONS] [ARGUMENTS]\n"
        "\n"
        "Pins web sites' addresses in the hosts file, from a terminal or a script.\n"
        "\n"
        "Commands:\n"
        "  list [--json]                    show every address line of the hosts file\n"
        "  add URL [--comment TEXT]         look the site up and pin its address\n"
        "  remove HOST...                   remove the lines Fleetpath wrote for the hosts\n"
        "  refresh [--dry-run] [--json] [HOST...]\n"
        "                                   check pinned addresses against DNS and replace\n"
        "                                   those that no longer serve their site\n"
        "  restore [--yes]                  put the other list (Hosts.lit) in place of the\n"
        "                                   hosts file, after asking unless --yes\n"
        "  repair                           put the hosts file right after a change to it\n"
        "                                   was interrupted (as the program's start does)\n"
        "\n"
        "Options:\n"
        "  -h, --help                       show this help\n"
        "  --version                        show the version\n"
        "\n"
        "Exit status: 0 on success, 1 on failure, 2 on a usage error.\n"
        "See fleetpathctl(1).\n");
}

} // namespace fp::ctl
