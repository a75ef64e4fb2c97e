#include "platform/SystemLog.h"

#include "platform/LogText.h"

#include <syslog.h>

namespace fp::platform {

void logSystemNotice(const QString& text) {
    // Whatever a caller put together, it stays one line of the log.
    const QByteArray line = escapeControls(text).toUtf8();
    ::openlog("fleetpath-hosts-helper", LOG_PID, LOG_AUTHPRIV);
    ::syslog(LOG_NOTICE, "%s", line.constData());
    ::closelog();
}

int elevatingUserId() {
    bool ok = false;
    const int uid = qEnvironmentVariableIntValue("PKEXEC_UID", &ok);
    return ok ? uid : -1;
}

} // namespace fp::platform
