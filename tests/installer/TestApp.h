// The one QApplication of a widget test binary.
#pragma once

#include <QApplication>

namespace lumora::installer::testing {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "install";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

}  // namespace lumora::installer::testing
