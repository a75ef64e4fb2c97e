#pragma once

#include "platform/RuntimeError.h"
#include "platform/Service.h"

#include <QByteArray>
#include <QString>

namespace fp::platform {

// Writes to the system's hosts file on behalf of a user who may not make them: requests go to
// the privileged hosts helper, started once per session through pkexec (the system asks for
// an administrator's password once) and kept running until the program ends.
class IElevation {
public:
    virtual ~IElevation() = default;

    // True when writes to this hosts file must go through the helper: the program works on
    // the system (no FLEETPATH_ROOT) and the running user does not own the file (or, for a
    // missing file, its folder).
    virtual bool needed(const QString& hostsFile) = 0;

    // Sends one encoded request and returns the helper's reply line (without its LF). Throws
    // ElevationRefused when the user did not authorise the helper (or pkexec is missing), and
    // fp::RuntimeError when the helper went away: the next request starts a new one.
    virtual QByteArray send(const QByteArray& request) = 0;

    // Lets the helper go: it ends once its input closes. The next request asks again.
    virtual void endSession() = 0;
};

// The user did not give the program administrator rights: nothing was written.
class ElevationRefused : public RuntimeError {
public:
    ElevationRefused();
    // "Fleetpath needs administrator rights to change the hosts file..."
    static QString message();
};

template <> IElevation& backendInstance<IElevation>();

inline IElevation& elevation() {
    return Service<IElevation>::get();
}

} // namespace fp::platform
