/*
 * Supplies the console backend's file dialogs: without widgets, opening, saving and folder
 * browsing each return an empty result, as a cancelled dialog does.
 */
#include "platform/FileDialogs.h"

namespace fp::platform {

namespace {

class ConsoleFileDialogs final : public IFileDialogs {
public:
    QStringList openFiles(const FileDialogSetup&) override { return {}; }
    QString saveFile(const FileDialogSetup&) override { return {}; }
    QString browseForFolder(WindowHandle, const QString&, const QString&) override { return {}; }
};

} // namespace

template <> IFileDialogs& backendInstance<IFileDialogs>() {
    static ConsoleFileDialogs dialogs;
    return dialogs;
}

} // namespace fp::platform
