#pragma once

#include <QString>

namespace fp::platform {

// The folders the program works in. With FLEETPATH_ROOT set, all of them lie inside it.
QString sandboxRoot();      // FLEETPATH_ROOT, or empty
QString windowsDirectory(); // /etc, or $FLEETPATH_ROOT/windows; no trailing separator
QString programFolder();    // the executable's folder, or $FLEETPATH_ROOT/program
QString homeFolder();       // the user's home, or $FLEETPATH_ROOT/home
QString registryFolder();   // where the registry hives live
QString currentDirectory();

// Joins a folder and a name with one separator.
QString joinPath(const QString& folder, const QString& name);

} // namespace fp::platform
