/*
 * Forwards URL, folder and explorer launches to the platform launcher, each under
 * `runShowingFailure` with its own failure prefix, and maps the launcher's code through
 * `launchResult`. The owner and show-style arguments are not passed on.
 */
#include "modules/CShellExecute.h"

#include "modules/AdapterFailure.h"
#include "modules/modShellFileDisk.h"
#include "platform/Launcher.h"

namespace fp {

namespace {

const QString kFailurePrefix = QStringLiteral("Damnit: ");

} // namespace

std::int32_t CShellExecute::LaunchURL(platform::WindowHandle, const QString& url, std::int32_t) {
    return launch(QStringLiteral("LaunchURL"), QString(), url);
}

std::int32_t CShellExecute::LaunchFolder(platform::WindowHandle, const QString& folder,
                                         std::int32_t) {
    return launch(QStringLiteral("LaunchFolder"), QStringLiteral("open"), folder);
}

std::int32_t CShellExecute::Explore(platform::WindowHandle, const QString& folder, std::int32_t) {
    return launch(QStringLiteral("Explore"), QStringLiteral("explore"), folder);
}

bool CShellExecute::StillExecuting() const {
    bool running = false;
    modules::runShowingFailure(QStringLiteral("StillExecuting"), kFailurePrefix, [&] {
        running = m_watchingProcess != 0 && platform::processStillRunning(m_process);
    });
    return running;
}

std::int32_t CShellExecute::launch(const QString& operation, const QString& verb,
                                   const QString& target) {
    // Clearing the watch first makes `StillExecuting` false after any launch, even a failed one.
    m_watchingProcess = 0;
    m_process = 0;
    std::int32_t result = 0;
    modules::runShowingFailure(operation, kFailurePrefix, [&] {
        const int code = platform::launcher().execute(verb, target, QString(), QString());
        // A code above 32 becomes -1, so 42 gives -1 and 2 stays 2; a thrown failure leaves 0.
        result = modShellFileDisk::launchResult(code);
    });
    return result;
}

} // namespace fp
