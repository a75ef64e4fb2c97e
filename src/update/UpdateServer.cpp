/*
 * Builds the update server's addresses from a registry setting, falling back to the vendor's site
 * when the setting is missing, is not text, or is blank.
 */
#include "update/UpdateServer.h"

#include "modules/ModRegistry.h"

namespace fp::update {

QString vendorWebAddress() {
    return QStringLiteral("https://www.ombrel.com");
}

QString updateServer() {
    const QVariant value = ModRegistry::RegistryGetKeyValue(
        platform::HKEY_LOCAL_MACHINE, QLatin1String(kServerKey), QLatin1String(kServerValue));
    QString server = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    // Trailing slashes are dropped, so each path, which starts with '/', joins with a single
    // slash.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server.isEmpty() ? vendorWebAddress() : server;
}

QString serverAddress(const char* path) {
    return updateServer() + QLatin1String(path);
}

} // namespace fp::update
