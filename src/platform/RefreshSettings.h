#pragma once

#include "platform/Probe.h"
#include "platform/Resolver.h"
#include "platform/Service.h"

#include <memory>

namespace fp::platform {

// The options of the refresh's look-ups and probes. They are the defaults (the system's name
// servers, the HTTPS and HTTP ports, the system's certificate authorities) except inside a
// sandbox (FLEETPATH_ROOT), where the sandbox's own registry may point them at local servers
// for tests and trials, under HKEY_LOCAL_MACHINE "Software\Ombrel\Fleetpath\Refresh":
//   "DNS Server"  "127.0.0.1:5353"  (address[:port], several separated by commas)
//   "CA File"     a PEM file of the authorities to trust
//   "HTTPS Port", "HTTP Port"  decimal port numbers
// Outside a sandbox these values are never read: a setting in the user's registry must not
// send the look-ups of the real hosts file elsewhere.
ResolverOptions configuredResolverOptions();
ProbeOptions configuredProbeOptions();

// Makes the refresh's resolver and probe. The backend's own makes them on c-ares and libcurl
// with the configured options above; tests install scripted ones.
class IRefreshLookups {
public:
    virtual ~IRefreshLookups() = default;
    virtual std::unique_ptr<IResolver> makeResolver() = 0;
    virtual std::unique_ptr<IProbe> makeProbe() = 0;
};

template <> IRefreshLookups& backendInstance<IRefreshLookups>();

inline IRefreshLookups& refreshLookups() {
    return Service<IRefreshLookups>::get();
}

inline constexpr const char* kRefreshSettingsKey = "Software\\Ombrel\\Fleetpath\\Refresh";

} // namespace fp::platform
