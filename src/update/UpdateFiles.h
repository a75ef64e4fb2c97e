#pragma once

#include "platform/WindowHandle.h"

#include <QString>

// The update's files in the program's folder, the hand-off to the updater at exit and the
// clean-up at the next start.
namespace fp::update {

inline constexpr const char* kSetupName = "FPTSetup.exe";
inline constexpr const char* kPatchName = "FPTUpdate.exe";
inline constexpr const char* kPatchLookupName = "fptupdate.exe"; // matched without case
inline constexpr const char* kSignatureSuffix = ".sig";
inline constexpr const char* kUpdaterName = "Update.exe";
// Left by the updater when it refused a patch; shown at the next start.
inline constexpr const char* kUpdaterMessageName = "Update.msg";
// The updater's bytes inside the program.
inline constexpr const char* kUpdaterResource = ":/updater/Update.exe";

// Where the patch is stored: an existing patch of any letter case, else "FPTUpdate.exe".
QString patchPath();
// The signature stored beside a file: its name with ".sig" added ("FPTUpdate.exe.sig").
QString signaturePathFor(const QString& path);

// The update hand-off of the main window's unload: when a patch waits in the program's
// folder, the updater is written out beside it as "Update.exe" (replacing one there), made
// executable and started directly, with no parameters; it is not waited for. A failure to
// write throws fp::RuntimeError for the caller's procedure to report. True when started.
bool handOffUpdate(platform::WindowHandle owner);

// The start-up clean-up: removes the patch, its signature, the updater and the leftovers of
// interrupted downloads, whether or not the updater ran. The updater's message stays for
// takeUpdaterMessage().
void removeUpdateLeftovers();

// The updater's message about a patch it refused to run, or "" when there is none. The
// message is shown once: its file is removed here.
QString takeUpdaterMessage();

} // namespace fp::update
