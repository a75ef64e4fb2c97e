#pragma once

#include "platform/FileDialogs.h"

namespace fp::platform {

// The file and folder pickers as QFileDialog, modal to the owner window (or the active
// window when the owner is not one of ours). The dialog's objectName is "fileDialog".
class WidgetFileDialogs final : public IFileDialogs {
public:
    QStringList openFiles(const FileDialogSetup& setup) override;
    QString saveFile(const FileDialogSetup& setup) override;
    QString browseForFolder(WindowHandle owner, const QString& title,
                            const QString& startFolder) override;
};

} // namespace fp::platform
