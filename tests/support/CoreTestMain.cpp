#include <QCoreApplication>

#include <gtest/gtest.h>

// Core tests run inside a QCoreApplication: nothing of theirs may need a widget.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
