#pragma once

#include <QString>

#include <optional>

namespace fp::platform {

// The folders the program works in. With FLEETPATH_ROOT set, all of them lie inside it.
// The sandbox is its owner's alone (see plain::checkSandbox): a folder that the running user may
// not take is refused, by root as by anyone. The programs say so at their start
// (sandboxRefusal()), and sandboxRoot() throws fp::RuntimeError (70) for it, so that no path of
// the program ever leads into it.
QString sandboxRoot(); // the sandbox folder's real path, or empty
// Why the folder FLEETPATH_ROOT names may not be the sandbox, and how to put that right;
// nothing when it may, or when the variable is not set.
std::optional<QString> sandboxRefusal();
QString windowsDirectory(); // /etc, or $FLEETPATH_ROOT/windows; no trailing separator
// The system's hosts file and the other list beside it. On the system their names are fixed,
// /etc/hosts (the one name the resolver reads) and /etc/Hosts.lit; inside a sandbox they are
// "Hosts" and "Hosts.lit" in its windows folder, found without regard to case (an exact
// name first).
QString hostsFile();
QString otherHostsList();
QString programFolder();  // where the program keeps its own files (see below)
QString dataFolder();     // where the program's installed data (the help) is read from
QString homeFolder();     // the user's home, or $FLEETPATH_ROOT/home
QString registryFolder(); // where the registry hives live
// Where the program makes its short-lived private folders: the sandbox's "tmp" (made on first
// use), else the system's temporary folder ($TMPDIR, else /tmp).
QString temporaryFolder();
QString currentDirectory();

// Where a program whose executable lies in `executableFolder` keeps its files. In a build
// tree both are the executable's folder. An installed program (its folder has the data folder
// `../share/fleetpath` beside it, or cannot be written) writes its log, trace and downloads
// to the user's state folder ($XDG_STATE_HOME/fleetpath, by default
// ~/.local/state/fleetpath) and reads its data from the installed data folder.
struct ProgramPlaces {
    QString program;
    QString data;
};
ProgramPlaces placesFor(const QString& executableFolder);

// The help document the Help File tab opens.
QString helpDocument();

// One of the program's own executables that only it starts: beside the running executable in a
// build tree, in the library executables (../libexec/fleetpath) of an installed program.
QString libraryProgram(const QString& name);
// The privileged hosts helper, such a program.
QString hostsHelperProgram();

// Joins a folder and a name with one separator.
QString joinPath(const QString& folder, const QString& name);

} // namespace fp::platform
