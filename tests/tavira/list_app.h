// The application that QPainter and the fonts need in the tests of the
// lists drawn without a window; offscreen is enough.
#pragma once

#include <QGuiApplication>

namespace list_app {

inline QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_lists";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

}  // namespace list_app
