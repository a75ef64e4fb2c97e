#pragma once

#include "platform/Transfer.h"

#include <QString>

// Where the updates come from: the update server's base address and the files on it.
namespace fp::update {

inline constexpr const char* kVersionPath = "/fleetpath/update/fpt.ver";
inline constexpr const char* kNewsPath = "/fleetpath/update/news.rtf";
inline constexpr const char* kPatchFlagPath = "/fleetpath/update/patchavail.yes";
inline constexpr const char* kPatchPath = "/fleetpath/update/fptupdate.exe";
inline constexpr const char* kPatchSignaturePath = "/fleetpath/update/fptupdate.exe.sig";
inline constexpr const char* kSetupPath = "/fleetpath/fptsetup.exe";

// What each file of the server may take: at most so many bytes, within an overall deadline
// (a body slower than the transfer's minimum rate fails sooner). The version text, the patch
// flag and the signature are short texts; a server's error page fits as well.
inline constexpr platform::TransferLimits kTextLimits{1 << 20, 2 * 60 * 1000};
inline constexpr platform::TransferLimits kNewsLimits{8 << 20, 5 * 60 * 1000};
inline constexpr platform::TransferLimits kPatchLimits{64 << 20, 30 * 60 * 1000};
inline constexpr platform::TransferLimits kSetupLimits{256 << 20, 2 * 60 * 60 * 1000};

// The registry value that names the server, under HKEY_LOCAL_MACHINE.
inline constexpr const char* kServerKey = "Software\\Ombrel\\Fleetpath";
inline constexpr const char* kServerValue = "Update Server";

// The vendor's web site: the server when no other is set, and where users download by hand.
QString vendorWebAddress();

// The server's base address without a trailing slash: the registry value "Update Server"
// when it holds text, else the vendor's web site.
QString updateServer();

// The full address of a path on the update server.
QString serverAddress(const char* path);

} // namespace fp::update
