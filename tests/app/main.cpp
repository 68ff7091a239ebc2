// Runs the Qt Test classes of the desktop application: all of them, or the
// one named by the first argument (CTest runs each on its own); the other
// arguments go to Qt Test.
#include <QApplication>

#include "app/TestRegistry.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return spanwell::testing::runRegisteredTests(argc, argv);
}
