// The application that QPainter and the fonts need in the tests that draw
// documents without a window; offscreen is enough.
#pragma once

#include <QGuiApplication>

namespace offscreen_app {

inline QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "tavira_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

}  // namespace offscreen_app
