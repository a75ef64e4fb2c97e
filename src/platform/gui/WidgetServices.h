#pragma once

#include <memory>

namespace fp::platform {

// Installs the platform services that need widgets (the message box, the file dialogs) for
// the life of the object. Create it once QApplication exists.
class WidgetServices {
public:
    WidgetServices();
    ~WidgetServices();
    WidgetServices(const WidgetServices&) = delete;
    WidgetServices& operator=(const WidgetServices&) = delete;

private:
    struct Installed;
    std::unique_ptr<Installed> m_installed;
};

} // namespace fp::platform
