#include "ui/Startup.h"

#include "AppIdentity.h"
#include "controls/Fonts.h"
#include "errors/CErrHandler.h"
#include "errors/Procedure.h"
#include "errors/Refusal.h"
#include "platform/Elevation.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/gui/WidgetServices.h"
#include "ui/CommandLine.h"
#include "ui/Pictures.h"
#include "ui/frmDone.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace fp::ui {

QString commandLineOf(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

QString startupUrlOf(const QString& commandLine) {
    if (commandLine.isEmpty() || commandLine == QLatin1String("/R"))
        return {};
    return commandLine.mid(1);
}

int runFleetpath(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineRequest request = requestOf(arguments);
    if (request.kind != CommandLineRequest::Run)
        return answerWithoutWindow(request);
    // Before anything reads or writes a file: the error handler keeps its log in the sandbox.
    if (const std::optional<QString> refusal = platform::sandboxRefusal()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(app::title().toLower()),
                     refusal->toLocal8Bit().constData());
        return 1;
    }

    ErrorHandlerLifetime errorHandler;
    QApplication application(argc, argv);
    QApplication::setApplicationName(app::title());
    QApplication::setOrganizationName(app::companyName());
    QApplication::setApplicationVersion(app::versionText());
    // The desktop entry's name, so that the desktop matches the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ombrel.Fleetpath"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.ombrel.Fleetpath"),
                                                 QIcon(QStringLiteral(":/icons/fleetpath.svg"))));
    platform::WidgetServices services;
    controls::installVerdanaSubstitute();
    initResources();

    platform::SingleInstance instance;
    std::unique_ptr<frmMain> window;
    bool started = false;
    {
        Procedure proc(QStringLiteral("modMain Main"));
        proc.run([&] {
            proc.at(110);
            if (!instance.acquire())
                return;
            proc.at(120);
            const QString commandLine = commandLineOf(QApplication::arguments());
            proc.at(130);
            window = std::make_unique<frmMain>(commandLine, startupUrlOf(commandLine));
            // Administrator rights the user declined are told in the program's own dialog.
            setRefusalTeller([&window](const QString& message) {
                frmDone::showMessage(message, MessageAlignment::Centred, window.get());
            });
            window->Form_Load();
            window->show();
            started = true;
        });
    }
    if (!started)
        return 0;
    const int status = application.exec();
    setRefusalTeller({}); // it shows its message over the window, which ends here
    // The privileged helper, if one was started, ends with the program.
    platform::elevation().endSession();
    return status;
}

} // namespace fp::ui
