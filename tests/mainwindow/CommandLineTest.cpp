#include "ui/CommandLine.h"
#include "support/SandboxRoot.h"
#include "ui/Startup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// A sandbox the user may not take ends the start before anything is read or written (the error
// log and the instance lock would lie in it), with the reason on the standard error.
TEST(CommandLineOptions, ASandboxTheUserMayNotTakeEndsTheStartWithItsReason) {
    test::SandboxRoot sandbox;
    const QByteArray folder = QFile::encodeName(sandbox.path());
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    char program[] = "fleetpath";
    char* argv[] = {program, nullptr};
    ::testing::internal::CaptureStderr();
    const int status = runFleetpath(1, argv);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.starts_with("fleetpath: FLEETPATH_ROOT names " + folder.toStdString() +
                                 ", which everyone can write in (mode 0777)"))
        << said;
    EXPECT_EQ(
        QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("home"), QStringLiteral("program"), QStringLiteral("registry"),
                     QStringLiteral("windows")}));
    EXPECT_TRUE(QDir(sandbox.program()).isEmpty());
}

TEST(CommandLineOptions, SiteOnTheLineStillDropsItsFirstCharacter) {
    EXPECT_EQ(startupUrlOf(commandLineOf(argumentsOf({"/www.example.com"}))),
              QStringLiteral("www.example.com"));
}

// The arguments a desktop launcher passes when the menu entry is chosen, or when a URL is
// dropped on it: the Exec line split at blanks, its field codes filled in as the desktop entry
// rules say (%u and %U the URL, %f and %F a file, none when nothing was handed over; every
// other code dropped).
QStringList launchedArguments(const QString& exec, const QString& url) {
    QStringList arguments;
    for (const QString& word : exec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("%u") || word == QLatin1String("%U") ||
            word == QLatin1String("%f") || word == QLatin1String("%F")) {
            if (!url.isEmpty())
                arguments.append(url);
        } else if (!word.startsWith(QLatin1Char('%')))
            arguments.append(word);
    }
    return arguments;
}

TEST(CommandLineOptions, TheMenuEntryStartsTheProgramWithoutASite) {
    QFile entry(QStringLiteral(FLEETPATH_RESOURCES "/com.ombrel.Fleetpath.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
            .match(text);
    ASSERT_TRUE(exec.hasMatch());
    // Opened from the menu, and with a web address handed to it: the program starts and adds
    // nothing, where "http://..." less its first character would be looked up as "ttp://...".
    for (const QString& handed : {QString(), QStringLiteral("http://www.example.com/")}) {
        SCOPED_TRACE(handed.toStdString());
        const QStringList arguments = launchedArguments(exec.captured(1), handed);
        ASSERT_FALSE(arguments.isEmpty());
        EXPECT_EQ(arguments.first(), QStringLiteral("fleetpath"));
        EXPECT_EQ(requestOf(arguments).kind, Kind::Run);
        EXPECT_EQ(startupUrlOf(commandLineOf(arguments)), QString());
    }
}

} // namespace
} // namespace fp::ui
