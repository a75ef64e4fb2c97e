#include "ui/CommandLine.h"
#include "ui/Startup.h"

#include <gtest/gtest.h>

namespace fp::ui {
namespace {

using Kind = CommandLineRequest::Kind;

QStringList argumentsOf(std::initializer_list<const char*> words) {
    QStringList arguments{QStringLiteral("/usr/bin/fleetpath")};
    for (const char* word : words)
        arguments.append(QString::fromUtf8(word));
    return arguments;
}

TEST(CommandLineOptions, OptionsAreAnsweredAndEverythingElseIsTheProgramsOwnLine) {
    struct Case {
        std::initializer_list<const char*> words;
        Kind kind;
        const char* outputContains;
    };
    const Case cases[] = {
        {{"--help"}, Kind::PrintHelp, "Usage: fleetpath [/R | /URL]"},
        {{"--version"}, Kind::PrintVersion, "Fleetpath 3.0.0\n"},
        {{"--verbose"}, Kind::Refuse, "unknown option '--verbose'\nTry 'fleetpath --help'"},
        {{"--help", "/R"}, Kind::PrintHelp, "--version"},
        {{}, Kind::Run, ""},
        {{"/R"}, Kind::Run, ""},
        {{"/www.example.com"}, Kind::Run, ""},
        {{"-help"}, Kind::Run, ""}, // one dash: the site "help", as the command line says
    };
    for (const Case& c : cases) {
        const QStringList arguments = argumentsOf(c.words);
        const CommandLineRequest request = requestOf(arguments);
        EXPECT_EQ(request.kind, c.kind) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(request.output.contains(QString::fromUtf8(c.outputContains)))
            << request.output.toStdString();
    }
}

TEST(CommandLineOptions, ARefusalExitsWithAnErrorStatusAndTheOthersWithSuccess) {
    EXPECT_EQ(answerWithoutWindow({Kind::Refuse, QStringLiteral("")}), 2);
    EXPECT_EQ(answerWithoutWindow({Kind::PrintVersion, QStringLiteral("")}), 0);
}

TEST(CommandLineOptions, SiteOnTheLineStillDropsItsFirstCharacter) {
    EXPECT_EQ(startupUrlOf(commandLineOf(argumentsOf({"/www.example.com"}))),
              QStringLiteral("www.example.com"));
}

} // namespace
} // namespace fp::ui
