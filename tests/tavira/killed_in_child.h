// The program's code run in a child process that may be killed midway, as a
// crash stops the program: the tests of writes stopped at each step.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace killed_in_child {

// Runs body in a child process, which arms the kill itself; true when the
// child was killed (SIGKILL), false when it ran to its end.  A body that
// throws, or a child that ends otherwise, fails the test.
template <typename Body>
bool run(Body body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation itself failed";
    return false;
}

}  // namespace killed_in_child
