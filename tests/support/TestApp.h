// The one QApplication of a widget test binary, whichever asks for it first:
// the GUI test main (GuiTestMain.cpp) with the program's arguments, or a
// test file of a binary that runs on the plain GoogleTest main.
#pragma once

#include <QApplication>

namespace lumora::testing {

inline QApplication& testApp(int argc = 0, char** argv = nullptr)
{
    static int count = argc > 0 ? argc : 1;
    static char name[] = "lumora_widget_tests";
    static char* fallback[] = {name, nullptr};
    // Left to the end of the process: destroying it among the static
    // destructors crashes on exit.
    static QApplication* instance = new QApplication(count, argc > 0 ? argv : fallback);
    return *instance;
}

}  // namespace lumora::testing
