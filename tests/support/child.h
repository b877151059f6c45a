#pragma once

#include <functional>

namespace test_support {

// Runs `body` in a forked child and returns its exit code (or 128 + the
// signal that ended it). Lets a test impose process-wide limits, such as
// a file size limit, without touching the test runner itself. Throws
// std::runtime_error when the child cannot be started or waited for.
int runInChild(const std::function<int()>& body);

// Inside a child: makes every write past `bytes` fail with EFBIG instead of
// raising SIGXFSZ.
void limitFileSize(long bytes);

}  // namespace test_support
