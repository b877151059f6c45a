#pragma once

#include <sys/types.h>

#include <functional>

namespace test_support {

// Runs `body` in a forked child and returns its exit code (or 128 + the
// signal that ended it). Lets a test impose process-wide limits, such as
// a file size limit, without touching the test runner itself. Throws
// std::runtime_error when the child cannot be started or waited for.
int runInChild(const std::function<int()>& body);

// As runInChild, but the child is ended by SIGALRM (the code is then
// 128 + SIGALRM) when it has not finished within `seconds`: for a body that
// could block for good.
int runInChildWithin(unsigned seconds, const std::function<int()>& body);

// Whether the thread `thread` (its gettid) of this process is blocked in a
// futex wait, as a condition variable waits: for a test that must act only
// once another thread waits, without sleeping on a guess.
bool waitsOnFutex(pid_t thread);

// Waits for the child `pid` to end and returns its exit code (or 128 + the
// signal that ended it). Throws std::runtime_error when the wait fails other
// than by a signal.
int exitCodeOf(pid_t pid);

// Inside a child: limits every file it writes to `bytes`, with SIGXFSZ at
// its default, as a shell's `ulimit -f` starts a program. A write past the
// limit then ends the child, unless it has readied itself as the program
// does (platform::prepareProcess): then that write fails with EFBIG.
void limitFileSize(long bytes);

}  // namespace test_support
