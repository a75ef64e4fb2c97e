#pragma once

#include "platform/Service.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace fp::platform {

// Show commands of a launch. Windows are placed by the desktop here; they are passed along
// for the caller's record.
inline constexpr std::int32_t SW_SHOWNORMAL = 1;
inline constexpr std::int32_t SW_SHOWDEFAULT = 10;

// Starts programs and opens documents, folders and URLs, never through a shell.
class ILauncher {
public:
    // Shell result codes: above 32 the launch succeeded; otherwise 0 out of resources,
    // 2 file not found, 3 path not found, 5 access denied, 31 no program for the file.
    enum : int {
        OutOfResources = 0,
        FileNotFound = 2,
        PathNotFound = 3,
        AccessDenied = 5,
        NoAssociation = 31,
        Launched = 42,
    };

    virtual ~ILauncher() = default;

    // An executable file is started directly, with `parameters` split into arguments (no
    // shell expansion) and `folder` as its working folder; anything else (a document, a
    // folder, a URL) is handed to the desktop's opener. `verb` is "open", "explore" or empty.
    // A relative `file` is looked for in `folder` (or the current folder), and a bare
    // program name also on the PATH. Returns at once: the started program is not waited for.
    virtual int execute(const QString& verb, const QString& file, const QString& parameters,
                        const QString& folder) = 0;
};

template <> ILauncher& backendInstance<ILauncher>();

inline ILauncher& launcher() {
    return Service<ILauncher>::get();
}

// True while the process with that id has not ended.
bool processStillRunning(qint64 processId);

// The desktop's opener is given a short while to say whether it could open its target; one
// still at work by then counts as a success (it may keep the program it started in the
// foreground). When it later ends without having opened anything (no program for the target:
// xdg-open's status 3 or 4, which it can take seconds to reach on a busy machine), the late
// failure is told with the target. The notice is called from another thread.
using LateLaunchFailureNotice = std::function<void(const QString& target)>;
void setLateLaunchFailureNotice(LateLaunchFailureNotice notice);
void tellLateLaunchFailure(const QString& target);
// How long the opener's verdict is waited for, in milliseconds; tests shorten it.
void setOpenerVerdictWindow(int milliseconds);

} // namespace fp::platform
