#include "platform/SystemLog.h"

#include <syslog.h>

namespace fp::platform {

void logSystemNotice(const QString& text) {
    ::openlog("fleetpath-hosts-helper", LOG_PID, LOG_AUTHPRIV);
    ::syslog(LOG_NOTICE, "%s", text.toUtf8().constData());
    ::closelog();
}

int elevatingUserId() {
    bool ok = false;
    const int uid = qEnvironmentVariableIntValue("PKEXEC_UID", &ok);
    return ok ? uid : -1;
}

} // namespace fp::platform
