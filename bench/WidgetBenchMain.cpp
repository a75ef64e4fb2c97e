// The main of the benchmarks that show widgets: the program's widget services, fonts and
// pictures are in place as in the program, on the offscreen platform unless QT_QPA_PLATFORM
// names another (e.g. xcb under Xvfb).
#include "WidgetBenchMain.h"

#include "controls/Fonts.h"
#include "errors/CErrHandler.h"
#include "platform/gui/WidgetServices.h"
#include "ui/Pictures.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace fp::bench {

namespace {

struct Mode {
    const char* argument;
    StartedMode::Run run;
};

std::vector<Mode>& modes() {
    static std::vector<Mode> registered;
    return registered;
}

StartedMode::Run modeNamed(const char* argument) {
    for (const Mode& mode : modes())
        if (std::strcmp(mode.argument, argument) == 0)
            return mode.run;
    return nullptr;
}

} // namespace

StartedMode::StartedMode(const char* argument, Run run) {
    modes().push_back({argument, run});
}

} // namespace fp::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2)
        if (const fp::bench::StartedMode::Run run = fp::bench::modeNamed(argv[1]))
            return run(argv[0]);
    fp::ErrorHandlerLifetime errorHandler;
    QApplication application(argc, argv);
    fp::platform::WidgetServices services;
    fp::controls::installVerdanaSubstitute();
    fp::ui::initResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
