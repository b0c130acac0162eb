// Waiting for what the program left to the event loop (QTimer::singleShot(0,
// ...) such as the window's activation after its first show, layouts, the
// window system's resizes) instead of sleeping for a while: a call queued
// now runs after every call queued before it, so once it has run, they have
// too, however busy the machine is.
#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

namespace queued_calls {

// Runs the events until every call queued so far has run, then the calls
// those queued in turn, `rounds` deep; false when a round took longer than
// timeoutMs (a call that does not return).
inline bool runQueuedCalls(int rounds = 3, int timeoutMs = 60000) {
    for (int round = 0; round < rounds; ++round) {
        bool reached = false;
        QObject marker;
        QTimer::singleShot(0, &marker, [&reached] { reached = true; });
        if (!QTest::qWaitFor([&reached] { return reached; }, timeoutMs)) return false;
    }
    return true;
}

}  // namespace queued_calls
