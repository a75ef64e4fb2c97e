/*
 * Supplies the program's title, company and product names as Qt strings, and its version numbers
 * as compile-time constants taken from build macros.
 */
#pragma once

#include <QString>

namespace fp::app {

// The program's version information.
inline QString title() {
    return QStringLiteral("Fleetpath");
}
inline QString companyName() {
    return QStringLiteral("Ombrel Inc.");
}
inline QString productName() {
    return QStringLiteral("Ombrel Fleetpath XP\u00AE");
}
constexpr int versionMajor = FLEETPATH_VERSION_MAJOR;
constexpr int versionMinor = FLEETPATH_VERSION_MINOR;
constexpr int versionRevision = FLEETPATH_VERSION_REVISION;

} // namespace fp::app
