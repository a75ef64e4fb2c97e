/*
 * Shows the file and folder pickers as QFileDialog instances run modally with exec(). Each public
 * method builds a dialog on the owner's top-level window, sets its accept and file modes, applies
 * the shared setup (title, start folder, filters, default suffix, file name) and returns what
 * chosen() gives: the selected paths on acceptance, an empty list otherwise. Open dialogs use a
 * subclass whose accept() drops the default suffix for that one acceptance when every selected
 * name lacks the file it names but exists without the suffix.
 */
#include "platform/gui/WidgetFileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace fp::platform {

namespace {

// A nonzero handle that names one of this process's widgets gives that widget's top-level window;
// any other handle, 0 included, falls back to the active window, which may be null.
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
        // An out-of-range selectedFilter index falls back to the first filter through value()'s
        // default.
        dialog.selectNameFilter(setup.filters.value(setup.selectedFilter, setup.filters.first()));
    }
    dialog.setDefaultSuffix(setup.defaultSuffix);
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
}

// An Open dialog whose default suffix only completes a name that does not exist as it
// stands: a file without an extension (such as Opera's "Bookmarks") is taken as it is.
class OpenDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString suffix = defaultSuffix();
        // Left without its suffix, so that the files the dialog gives back are those chosen.
        if (!suffix.isEmpty() && chosenWithoutSuffixExists(suffix))
            setDefaultSuffix(QString());
        QFileDialog::accept();
        // accept() may refuse and leave the dialog open; only then is the suffix put back for the
        // next attempt, while a closed dialog keeps the selection it was accepted with.
        if (isVisible())
            setDefaultSuffix(suffix);
    }

private:
    bool chosenWithoutSuffixExists(const QString& suffix) const {
        const QStringList files = selectedFiles();
        // With suffix html, a typed Bookmarks comes back as Bookmarks.html; when that is absent
        // and Bookmarks is a regular file, the name holds. Every selected file must pass, and an
        // empty selection passes too.
        return std::all_of(files.begin(), files.end(), [&](const QString& file) {
            const QString added = QLatin1Char('.') + suffix;
            return !QFileInfo::exists(file) && file.endsWith(added) &&
                   QFileInfo(file.chopped(added.size())).isFile();
        });
    }
};

QStringList chosen(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QStringList WidgetFileDialogs::openFiles(const FileDialogSetup& setup) {
    OpenDialog dialog(ownerWidget(setup.owner));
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
    // value(0) gives an empty string when the dialog was cancelled, and the first path otherwise.
    return chosen(dialog).value(0);
}

QString WidgetFileDialogs::browseForFolder(WindowHandle owner, const QString& title,
                                           const QString& startFolder) {
    QFileDialog dialog(ownerWidget(owner));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    applyCommonSetup(dialog, title, startFolder);
    // The same empty string on cancel; ShowDirsOnly with Directory mode lets only folders be
    // chosen.
    return chosen(dialog).value(0);
}

} // namespace fp::platform
