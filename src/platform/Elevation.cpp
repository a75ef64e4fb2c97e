/*
 * Keeps one process-wide authentication notice that each install replaces; noticeAuthentication
 * calls it only while one is installed, so an empty notice does nothing.
 */
#include "platform/Elevation.h"

namespace fp::platform {

namespace {

AuthenticationNotice& installedNotice() {
    static AuthenticationNotice notice;
    return notice;
}

} // namespace

void setAuthenticationNotice(AuthenticationNotice notice) {
    installedNotice() = std::move(notice);
}

void noticeAuthentication(bool asking) {
    if (const AuthenticationNotice& notice = installedNotice())
        notice(asking);
}

} // namespace fp::platform
