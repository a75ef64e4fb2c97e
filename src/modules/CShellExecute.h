#pragma once

#include "platform/WindowHandle.h"

#include <QString>

#include <cstdint>

namespace fp {

// Opens a URL, a folder or a file-manager window, and tells whether a watched process still
// runs. Each launch returns -1 when launched, else the shell's code (0 to 32), 0 after a
// run-time failure.
class CShellExecute {
public:
    std::int32_t LaunchURL(platform::WindowHandle owner, const QString& url,
                           std::int32_t showStyle);
    std::int32_t LaunchFolder(platform::WindowHandle owner, const QString& folder,
                              std::int32_t showStyle);
    std::int32_t Explore(platform::WindowHandle owner, const QString& folder,
                         std::int32_t showStyle);

    // The launches hand their target to the desktop and watch no process, so after any of
    // them this is false.
    bool StillExecuting() const;

private:
    std::int32_t launch(const QString& operation, const QString& verb, const QString& target);

    std::int32_t m_watchingProcess = 0;
    qint64 m_process = 0;
};

} // namespace fp
