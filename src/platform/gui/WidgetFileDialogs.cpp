#include "platform/gui/WidgetFileDialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace fp::platform {

namespace {

QWidget* ownerWidget(WindowHandle owner) {
    if (owner != 0) {
        if (QWidget* widget = QWidget::find(static_cast<WId>(owner)))
            return widget->window();
    }
    return QApplication::activeWindow();
}

void applyCommonSetup(QFileDialog& dialog, const QString& title, const QString& folder) {
    dialog.setObjectName(QStringLiteral("fileDialog"));
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
}

void applyFileSetup(QFileDialog& dialog, const FileDialogSetup& setup) {
    applyCommonSetup(dialog, setup.title, setup.initialFolder);
    if (!setup.filters.isEmpty()) {
        dialog.setNameFilters(setup.filters);
        dialog.selectNameFilter(setup.filters.value(setup.selectedFilter, setup.filters.first()));
    }
    dialog.setDefaultSuffix(setup.defaultSuffix);
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
}

QStringList chosen(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QStringList WidgetFileDialogs::openFiles(const FileDialogSetup& setup) {
    QFileDialog dialog(ownerWidget(setup.owner));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(setup.multipleFiles ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    applyFileSetup(dialog, setup);
    return chosen(dialog);
}

QString WidgetFileDialogs::saveFile(const FileDialogSetup& setup) {
    QFileDialog dialog(ownerWidget(setup.owner));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
    applyFileSetup(dialog, setup);
    return chosen(dialog).value(0);
}

QString WidgetFileDialogs::browseForFolder(WindowHandle owner, const QString& title,
                                           const QString& startFolder) {
    QFileDialog dialog(ownerWidget(owner));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    applyCommonSetup(dialog, title, startFolder);
    return chosen(dialog).value(0);
}

} // namespace fp::platform
