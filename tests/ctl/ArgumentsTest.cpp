/*
 * Checks command-line parsing: each word list must yield an invocation, with its command, options
 * and operands, or a usage error whose text names the problem.
 */
#include "ctl/Arguments.h"

#include <gtest/gtest.h>

namespace fp::ctl {
namespace {

// Splits on single spaces and drops empty pieces, so an empty line gives no arguments at all.
QStringList words(const char* line) {
    return QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
}

TEST(ArgumentsTest, ReadsEachCommandWithItsOptionsAnywhere) {
    const Parsed add =
        parseArguments({QStringLiteral("add"), QStringLiteral("--comment"),
                        QStringLiteral("My site"), QStringLiteral("https://www.example.test/")});
    ASSERT_TRUE(add.invocation);
    EXPECT_EQ(add.invocation->command, Command::Add);
    EXPECT_EQ(add.invocation->comment, QStringLiteral("My site"));
    EXPECT_EQ(add.invocation->operands, QStringList{QStringLiteral("https://www.example.test/")});

    // Options may appear before, between or after operands without changing the operand order.
    const Parsed refresh = parseArguments(words("refresh a.test --json b.test --dry-run"));
    ASSERT_TRUE(refresh.invocation);
    EXPECT_TRUE(refresh.invocation->json);
    EXPECT_TRUE(refresh.invocation->dryRun);
    EXPECT_EQ(refresh.invocation->operands, words("a.test b.test"));

    // Words after "--" are operands, even when they look like options.
    const Parsed dashes = parseArguments(words("remove -- --json"));
    ASSERT_TRUE(dashes.invocation);
    EXPECT_FALSE(dashes.invocation->json);
    EXPECT_EQ(dashes.invocation->operands, words("--json"));

    const Parsed equals = parseArguments(
        {QStringLiteral("add"), QStringLiteral("x.test"), QStringLiteral("--comment=a=b")});
    ASSERT_TRUE(equals.invocation);
    EXPECT_EQ(equals.invocation->comment, QStringLiteral("a=b"));
}

TEST(ArgumentsTest, HelpWinsAnywhereBeforeTheEndOfOptions) {
    // Help wins even after an unknown command.
    for (const char* line : {"--help", "-h", "list --help", "bogus --help", "add -h"}) {
        SCOPED_TRACE(line);
        const Parsed parsed = parseArguments(words(line));
        ASSERT_TRUE(parsed.invocation);
        EXPECT_EQ(parsed.invocation->command, Command::Help);
    }
}

TEST(ArgumentsTest, UsageErrorsSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"", "a command is needed"},
        {"bogus", "unknown command \"bogus\""},
        {"list extra", "list takes no arguments; \"extra\" is one too many"},
        {"list --yes", "list does not take the option --yes"},
        {"add", "add needs a URL"},
        {"add a.test b.test", "add takes one URL; \"b.test\" is one too many"},
        {"add a.test --comment", "--comment needs a text"},
        {"remove", "remove needs a HOST"},
        {"refresh --json=yes", "--json takes no value"},
        {"restore --dry-run", "restore does not take the option --dry-run"},
        {"--json", "unknown command \"--json\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed parsed = parseArguments(words(c.line));
        // A usage error leaves no invocation, and the message need only contain the phrase.
        EXPECT_FALSE(parsed.invocation);
        EXPECT_TRUE(parsed.usageError.contains(QLatin1String(c.says)))
            << qPrintable(parsed.usageError);
    }
}

} // namespace
} // namespace fp::ctl
