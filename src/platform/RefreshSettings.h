#pragma once

#include "platform/Probe.h"
#include "platform/Resolver.h"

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

inline constexpr const char* kRefreshSettingsKey = "Software\\Ombrel\\Fleetpath\\Refresh";

} // namespace fp::platform
