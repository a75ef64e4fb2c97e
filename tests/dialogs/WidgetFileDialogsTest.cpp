#include "platform/gui/WidgetFileDialogs.h"
#include "support/ModalDialog.h"
#include "support/SandboxRoot.h"

#include "support/ShellSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace fp::test {
namespace {

// Waits for the modal file dialog, then lets `answer` read and close it. A dialog that stays
// open after its answer fails the test and is closed, so that the test never hangs.
void answerFileDialog(std::function<void(QFileDialog&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("fileDialog"))
            return;
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog stayed open after its answer";
            dialog->reject();
        }
    });
    poll->start();
}

class WidgetFileDialogsTest : public ::testing::Test {
protected:
    SandboxRoot sandbox;
    DialogsHandledByTest answeredHere; // answerFileDialog answers them
    platform::WidgetFileDialogs dialogs;
};

TEST_F(WidgetFileDialogsTest, OpenShowsTheSetupAndReturnsTheChosenFile) {
    const QString bookmarks = sandbox.home() + QStringLiteral("/Opera5.adr");
    SandboxRoot::write(bookmarks, "Opera Hotlist version 2.0\n");
    platform::FileDialogSetup setup;
    setup.title = QStringLiteral("Select Your Opera Bookmark File");
    setup.initialFolder = sandbox.home();
    setup.filters = {QStringLiteral("Opera5.adr (*.adr)"), QStringLiteral("All (*)")};
    setup.selectedFilter = 1;
    setup.defaultSuffix = QStringLiteral("adr");

    QStringList shownFilters;
    QString shownTitle;
    QString shownFilter;
    QString shownFolder;
    answerFileDialog([&](QFileDialog& dialog) {
        shownFilters = dialog.nameFilters();
        shownTitle = dialog.windowTitle();
        shownFilter = dialog.selectedNameFilter();
        shownFolder = dialog.directory().absolutePath();
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("adr"));
        // The name box takes a chosen file's name only while nobody types in it: on a busy
        // machine the dialog may have given it the focus already.
        if (QWidget* typing = dialog.focusWidget())
            typing->clearFocus();
        dialog.selectFile(bookmarks);
        static_cast<QDialog&>(dialog).accept(); // the dialog checks the choice first
    });

    EXPECT_EQ(dialogs.openFiles(setup), QStringList{bookmarks});
    EXPECT_EQ(shownTitle, setup.title);
    EXPECT_EQ(shownFilters, setup.filters);
    EXPECT_EQ(shownFilter, QStringLiteral("All (*)"));
    EXPECT_EQ(shownFolder, sandbox.home());
}

// The default suffix completes a typed name; a file whose name has no extension (today's
// Opera's "Bookmarks") is still taken as it is.
TEST_F(WidgetFileDialogsTest, OpenTakesAChosenFileWithoutExtensionAsItIs) {
    const QString bookmarks = sandbox.home() + QStringLiteral("/Bookmarks");
    SandboxRoot::write(bookmarks, "{}");
    platform::FileDialogSetup setup;
    setup.initialFolder = sandbox.home();
    setup.filters = {QStringLiteral("Opera5.adr (*.adr)"), QStringLiteral("Bookmarks (Bookmarks)")};
    setup.selectedFilter = 1;
    setup.defaultSuffix = QStringLiteral("adr");
    answerFileDialog([&](QFileDialog& dialog) {
        if (QWidget* typing = dialog.focusWidget())
            typing->clearFocus();
        dialog.selectFile(bookmarks);
        static_cast<QDialog&>(dialog).accept();
    });
    // The dialog's own box that refuses the file fails the test and is closed.
    QTimer refusal;
    refusal.setInterval(10);
    QObject::connect(&refusal, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog refused the file: " << box->text().toStdString();
            box->reject();
        }
    });
    refusal.start();
    EXPECT_EQ(dialogs.openFiles(setup), QStringList{bookmarks});
}

TEST_F(WidgetFileDialogsTest, CancelledDialogsReturnNothing) {
    answerFileDialog([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(dialogs.openFiles({}).isEmpty());

    answerFileDialog([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        dialog.reject();
    });
    platform::FileDialogSetup save;
    save.confirmOverwrite = false;
    EXPECT_TRUE(dialogs.saveFile(save).isEmpty());

    answerFileDialog([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        dialog.reject();
    });
    EXPECT_TRUE(dialogs.browseForFolder(0, QStringLiteral("Folder"), sandbox.home()).isEmpty());
}

TEST_F(WidgetFileDialogsTest, BrowseReturnsTheChosenFolder) {
    const QString folder = sandbox.home() + QStringLiteral("/Bookmarks");
    QDir().mkpath(folder);
    answerFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pick a folder"));
        // Entering the folder chooses it; a selection would wait for the folder's listing.
        dialog.setDirectory(folder);
        static_cast<QDialog&>(dialog).accept(); // the dialog checks the choice first
    });

    EXPECT_EQ(dialogs.browseForFolder(0, QStringLiteral("Pick a folder"), sandbox.home()), folder);
}

} // namespace
} // namespace fp::test
