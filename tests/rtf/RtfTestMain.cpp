#include <QGuiApplication>

#include <gtest/gtest.h>

// The RTF reader needs Qt Gui (fonts, text documents) but no widgets: its tests run in a
// QGuiApplication on the offscreen platform.
int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
