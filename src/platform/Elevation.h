#pragma once

#include "platform/RuntimeError.h"
#include "platform/Service.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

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

    // Sends one encoded request, its pieces one after the other (a large payload goes out as
    // it is, never copied into one message), and returns the helper's reply line (without its
    // LF). Throws
    // ElevationRefused when the user did not authorise the helper (or pkexec is missing, or
    // no authentication agent could ask), and fp::RuntimeError when the helper went away: the
    // next request starts a new one. While the system asks for the password, the
    // authentication notice is on.
    virtual QByteArray send(const QByteArrayList& request) = 0;

    // Lets the helper go: it ends once its input closes. The next request asks again.
    virtual void endSession() = 0;
};

// The user did not give the program administrator rights: nothing was written.
class ElevationRefused : public RuntimeError {
public:
    ElevationRefused();
    explicit ElevationRefused(const QString& message);
    // "Fleetpath needs administrator rights to change the hosts file..."
    static QString message();
    // Nobody could be asked: no authentication agent runs in this session.
    static QString noAgentMessage();
};

// Shows the user that the system is asking for an administrator's password (the window's
// caption says so): told true when the question opens and false when it has been answered.
using AuthenticationNotice = std::function<void(bool asking)>;
// Installs the notice; empty removes it.
void setAuthenticationNotice(AuthenticationNotice notice);
// Called by the elevation while it waits for the user's answer.
void noticeAuthentication(bool asking);

template <> IElevation& backendInstance<IElevation>();

inline IElevation& elevation() {
    return Service<IElevation>::get();
}

} // namespace fp::platform
