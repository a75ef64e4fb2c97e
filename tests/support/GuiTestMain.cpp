#include "support/ModalDialog.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widget tests run inside a QApplication on the offscreen platform, with a watch for modal
// dialogs that no test expects from the start of every test.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    fp::test::installUnexpectedDialogWatcher();
    return RUN_ALL_TESTS();
}
