/*
 * Tests that the refresh settings under kRefreshSettingsKey feed configuredResolverOptions and
 * configuredProbeOptions. Both tests write the same four text values with setText. The first reads
 * them inside a SandboxRoot; the second reads them with FLEETPATH_ROOT unset and XDG_CONFIG_HOME
 * pointing at a fresh folder, and expects every default.
 */
#include "platform/RefreshSettings.h"

#include "platform/Registry.h"
#include "support/SandboxRoot.h"

#include <gtest/gtest.h>

namespace fp::platform {
namespace {

// Writes a REG_SZ value whose data includes the terminating NUL; an ASSERT that fails returns only
// from this helper.
void setText(const char* name, const char* value) {
    RegHandle key = 0;
    ASSERT_EQ(registry().createKey(HKEY_LOCAL_MACHINE, QLatin1String(kRefreshSettingsKey),
                                   KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    QByteArray data(value);
    data.append('\0');
    ASSERT_EQ(registry().setValue(key, QLatin1String(name), REG_SZ, data), ERROR_SUCCESS);
    registry().closeKey(key);
}

void setTrialSettings() {
    setText("DNS Server", " 127.0.0.1:5353 ");
    setText("CA File", "/tmp/trial-ca.pem");
    setText("HTTPS Port", "8443");
    setText("HTTP Port", "not a port");
}

TEST(RefreshSettingsTest, ASandboxMayPointTheRefreshAtLocalServers) {
    test::SandboxRoot root;
    const ResolverOptions defaults;
    // No server is configured before the settings are written.
    EXPECT_EQ(configuredResolverOptions().servers, QString());
    setTrialSettings();
    const ResolverOptions resolver = configuredResolverOptions();
    EXPECT_EQ(resolver.servers, QStringLiteral("127.0.0.1:5353"));
    EXPECT_EQ(resolver.attemptTimeoutMilliseconds, defaults.attemptTimeoutMilliseconds);
    const ProbeOptions probe = configuredProbeOptions();
    EXPECT_EQ(probe.caFile, QStringLiteral("/tmp/trial-ca.pem"));
    EXPECT_EQ(probe.httpsPort, 8443);
    EXPECT_EQ(probe.httpPort, 80); // a value that is no port is not taken
}

TEST(RefreshSettingsTest, OutsideASandboxTheSettingsAreNeverRead) {
    test::SandboxRoot folder; // holds the user's configuration folder for this test
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
    qunsetenv("FLEETPATH_ROOT");
    setTrialSettings(); // in the user's own registry
    const ResolverOptions resolver = configuredResolverOptions();
    const ProbeOptions probe = configuredProbeOptions();
    if (previousConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousConfig);
    // Every value is the default: no servers, no authority file, and ports 443 and 80.
    EXPECT_EQ(resolver.servers, QString());
    EXPECT_EQ(probe.caFile, QString());
    EXPECT_EQ(probe.httpsPort, 443);
    EXPECT_EQ(probe.httpPort, 80);
}

} // namespace
} // namespace fp::platform
