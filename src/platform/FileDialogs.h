#pragma once

#include "platform/Service.h"
#include "platform/WindowHandle.h"

#include <QString>
#include <QStringList>

namespace fp::platform {

// What an Open or Save dialog shows first and what it accepts.
struct FileDialogSetup {
    WindowHandle owner = 0;
    QString title; // empty: the dialog's own title
    QString initialFolder;
    QString fileName;             // shown in the name box; may carry a folder
    QStringList filters;          // Qt's form, "Bookmark.htm (*.htm)"; empty: every file
    int selectedFilter = 0;       // index into `filters`
    QString defaultSuffix;        // appended to a name typed without one
    bool multipleFiles = false;   // Open: more than one file may be chosen
    bool confirmOverwrite = true; // Save: ask before an existing file is replaced
};

// The system's file and folder pickers, modal to their owner.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;

    // The full paths of the existing files chosen; empty when cancelled.
    virtual QStringList openFiles(const FileDialogSetup& setup) = 0;
    // The full path chosen to save to; empty when cancelled.
    virtual QString saveFile(const FileDialogSetup& setup) = 0;
    // The folder chosen; empty when cancelled.
    virtual QString browseForFolder(WindowHandle owner, const QString& title,
                                    const QString& startFolder) = 0;
};

// Without widgets there is nobody to ask: every dialog answers "cancelled". The program
// installs the widget dialogs at start-up.
template <> IFileDialogs& backendInstance<IFileDialogs>();

inline IFileDialogs& fileDialogs() {
    return Service<IFileDialogs>::get();
}

} // namespace fp::platform
