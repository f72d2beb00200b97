// The main of the widget and whole-program test binaries: one QApplication
// for the whole run, offscreen.
#include "support/TestApp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lumora::testing::testApp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
