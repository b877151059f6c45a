/*
 * Forks a child for a test body and folds its end, by exit or by signal, into one int; the timed
 * variant only wraps the body.
 */
#include "tests/support/child.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

int runInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;  // an escaping exception is a test failure, told by the code
        }
        // Skips the atexit handlers and stdio buffers copied from the parent, which exit() would
        // run and flush a second time.
        _exit(code);
    }
    return exitCodeOf(pid);
}

int runInChildWithin(unsigned seconds, const std::function<int()>& body) {
    return runInChild([&] {
        // Set after the fork, since a child does not inherit its parent's alarm.
        alarm(seconds);
        return body();
    });
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void limitFileSize(long bytes) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

bool waitsOnFutex(pid_t thread) {
    std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
    // A running thread's file reads "running", so the extraction fails and the answer is false.
    long number = -1;
    return (call >> number) && number == SYS_futex;
}

}  // namespace test_support
