// Running programs of this user: finding and ending them by name.
#pragma once

#include <QString>
#include <chrono>

namespace platform::processes {

// Ends every running program of this user (never this process) whose
// executable's file name or full path equals name without regard to case,
// and waits until they have ended, at most wait.  True when none of them is
// left running.
bool stopPrograms(const QString& name, std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace platform::processes
