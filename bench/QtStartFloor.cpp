#include <QCoreApplication>

// A program that links Qt Core, starts its application object and ends: the start-up every
// program over Qt pays, as a floor beside the listing's.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    return 0;
}
