#include "errors/CErrHandler.h"
#include "platform/gui/WidgetServices.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    fp::ErrorHandlerLifetime errorHandler;
    QApplication application(argc, argv);
    fp::platform::WidgetServices services;

    // The main window comes with the sites' tabs; until then a placeholder says so.
    QLabel placeholder(QStringLiteral("Fleetpath 3.0.0: the main window is not built yet."));
    placeholder.setWindowTitle(QStringLiteral("Fleetpath"));
    placeholder.setMargin(24);
    placeholder.show();
    return application.exec();
}
