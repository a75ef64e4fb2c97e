/*
 * Turns the process arguments into a request answered before any window exists. Only a first
 * argument beginning with "--" is read as an option: "--help" and "--version" yield text to print,
 * and any other such option yields a refusal. Everything else, including no argument at all, runs
 * the program. answerWithoutWindow then writes the text in the local 8-bit encoding to the
 * matching stream and returns the exit status.
 */
#include "ui/CommandLine.h"

#include "AppIdentity.h"

#include <cstdio>

namespace fp::ui {

namespace {

// %1 is the program's name as invoked, and %2 is the application title, so the usage lines follow
// whatever name the user typed.
QString helpText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [/R | /URL]\n"
               "       %1 --help | --version\n"
               "\n"
               "%2 pins the web sites you add to the addresses they have now, with lines in\n"
               "the system's hosts file, so that browsers skip the name look-up.\n"
               "\n"
               "  /R            restore the other list (Hosts.lit beside the hosts file)\n"
               "  /URL          add the site URL at start-up: the command line less its first\n"
               "                character, for example /www.example.com\n"
               "  --help        show this help and exit\n"
               "  --version     show the version and exit\n"
               "\n"
               "Environment:\n"
               "  FLEETPATH_ROOT  work inside this folder instead of the system (for trials)\n")
        .arg(program, app::title());
}

QString programName(const QStringList& arguments) {
    // With no arguments at all, the lower-cased title stands in. Only the text after the last '/'
    // is kept, so "/usr/bin/prog" gives "prog", and a name without '/' is kept whole (lastIndexOf
    // gives -1, mid(0)).
    const QString path = arguments.value(0, app::title().toLower());
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

CommandLineRequest requestOf(const QStringList& arguments) {
    const QString first = arguments.value(1);
    if (!first.startsWith(QLatin1String("--")))
        return {};
    const QString program = programName(arguments);
    if (first == QLatin1String("--help"))
        return {CommandLineRequest::PrintHelp, helpText(program)};
    if (first == QLatin1String("--version"))
        return {CommandLineRequest::PrintVersion,
                app::title() + QLatin1Char(' ') + app::versionText() + QLatin1Char('\n')};
    return {CommandLineRequest::Refuse,
            QStringLiteral("%1: unknown option '%2'\nTry '%1 --help' for more information.\n")
                .arg(program, first)};
}

int answerWithoutWindow(const CommandLineRequest& request) {
    const QByteArray text = request.output.toLocal8Bit();
    std::FILE* stream = request.kind == CommandLineRequest::Refuse ? stderr : stdout;
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
    // A refusal exits with status 2, while help and version exit with 0.
    return request.kind == CommandLineRequest::Refuse ? 2 : 0;
}

} // namespace fp::ui
