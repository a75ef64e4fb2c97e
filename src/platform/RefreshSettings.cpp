/*
 * Builds the refresh's resolver and probe options from their defaults, overridden by text values
 * under kRefreshSettingsKey in HKEY_LOCAL_MACHINE, read only when a sandbox root is set.
 */
#include "platform/RefreshSettings.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace fp::platform {

namespace {

std::optional<QString> sandboxSetting(const char* name) {
    // Outside a sandbox nothing is read; a value of only spaces counts as missing, so the default
    // stays.
    if (sandboxRoot().isEmpty())
        return std::nullopt;
    std::optional<QString> value =
        readText(HKEY_LOCAL_MACHINE, QLatin1String(kRefreshSettingsKey), QLatin1String(name));
    if (value)
        *value = value->trimmed();
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// A port setting replaces `port` when it holds a port number.
void applyPortSetting(const char* name, int& port) {
    const std::optional<QString> text = sandboxSetting(name);
    bool ok = false;
    // Text "8443" sets 8443, while "0", "70000" or "http" leave the port unchanged.
    const int number = text ? text->toInt(&ok) : 0;
    if (ok && number > 0 && number < 65536)
        port = number;
}

} // namespace

ResolverOptions configuredResolverOptions() {
    ResolverOptions options;
    if (const std::optional<QString> servers = sandboxSetting("DNS Server"))
        options.servers = *servers;
    return options;
}

ProbeOptions configuredProbeOptions() {
    ProbeOptions options;
    if (const std::optional<QString> caFile = sandboxSetting("CA File"))
        options.caFile = *caFile;
    applyPortSetting("HTTPS Port", options.httpsPort);
    applyPortSetting("HTTP Port", options.httpPort);
    return options;
}

} // namespace fp::platform
