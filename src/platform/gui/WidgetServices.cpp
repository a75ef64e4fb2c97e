/*
 * Installs the widget message box and file dialogs while the object lives; members are built in
 * order, so each implementation exists before its ScopedService installs it and outlives its
 * removal.
 */
#include "platform/gui/WidgetServices.h"

#include "platform/gui/WidgetFileDialogs.h"
#include "platform/gui/WidgetMessageBox.h"

namespace fp::platform {

struct WidgetServices::Installed {
    WidgetMessageBox messageBox;
    ScopedService<IMessageBox> messageBoxService{messageBox};
    WidgetFileDialogs fileDialogs;
    ScopedService<IFileDialogs> fileDialogsService{fileDialogs};
};

WidgetServices::WidgetServices() : m_installed(std::make_unique<Installed>()) {}

WidgetServices::~WidgetServices() = default;

} // namespace fp::platform
