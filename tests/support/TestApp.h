// The one QApplication of a widget test binary, whichever test file asks
// for it first.
#pragma once

#include <QApplication>

namespace lumora::testing {

inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "lumora_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace lumora::testing
