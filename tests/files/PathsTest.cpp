#include "platform/Paths.h"
#include "support/SandboxRoot.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace fp {
namespace {

TEST(Paths, SandboxRootHoldsEveryFolder) {
    test::SandboxRoot sandbox;
    EXPECT_EQ(platform::windowsDirectory(), sandbox.windows());
    EXPECT_EQ(platform::programFolder(), sandbox.program());
    EXPECT_EQ(platform::homeFolder(), sandbox.home());
    EXPECT_EQ(platform::registryFolder(), sandbox.registry());
    // A trailing separator in the variable changes nothing.
    qputenv("FLEETPATH_ROOT", (sandbox.path() + QStringLiteral("/")).toUtf8());
    EXPECT_EQ(platform::windowsDirectory(), sandbox.windows());
}

TEST(Paths, WithoutASandboxTheSystemFoldersAreUsed) {
    const QByteArray previous = qgetenv("FLEETPATH_ROOT");
    qunsetenv("FLEETPATH_ROOT");
    qputenv("XDG_CONFIG_HOME", "/tmp/config-home");
    EXPECT_EQ(platform::windowsDirectory(), QStringLiteral("/etc"));
    EXPECT_EQ(platform::registryFolder(), QStringLiteral("/tmp/config-home/fleetpath"));
    EXPECT_EQ(platform::programFolder(), QCoreApplication::applicationDirPath());
    qunsetenv("XDG_CONFIG_HOME");
    if (!previous.isEmpty())
        qputenv("FLEETPATH_ROOT", previous);
}

TEST(Paths, JoinPutsOneSeparator) {
    EXPECT_EQ(platform::joinPath(QStringLiteral("/"), QStringLiteral("Hosts")),
              QStringLiteral("/Hosts"));
    EXPECT_EQ(platform::joinPath(QStringLiteral("/etc"), QStringLiteral("Hosts")),
              QStringLiteral("/etc/Hosts"));
}

} // namespace
} // namespace fp
