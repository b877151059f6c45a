/*
 * Lets a test act as another user without losing its own rights: the user change happens in a
 * child process, and the parent sees just the exit code. The stale temporary is made that way too,
 * by a child that kills itself.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/atomic_file.h"
#include "tests/support/child.h"

namespace test_support {

bool canActAsOtherUsers() { return ::geteuid() == 0; }

// The lowered limit stays on the calling process. Root is not bound by it, so there the thread
// starts and the result is false.
bool withNoThreadToBeHad() {
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return false;
    try {
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error&) {
        return true;
    }
}

int runAs(uid_t user, const std::function<int()>& body) {
    return runInChild([&] {
        // The user goes last: without root the other two calls would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
            return 97;
        }
        return body();
    });
}

void giveTo(const std::string& path, uid_t user) {
    if (::lchown(path.c_str(), user, user) != 0) throw std::runtime_error("lchown " + path);
}

bool leaveStaleTemporaryOf(uid_t user, const std::string& target, mode_t mask) {
    // A failed user change gives 97, not 128 + 9 = 137, so false.
    return runAs(user, [&] {
               ::umask(mask);
               platform::AtomicFile file(target, platform::AtomicFile::Expected::Replacing);
               file.write("part of a file", 14);
               ::kill(::getpid(), SIGKILL);
               return 1;
           }) == 128 + SIGKILL;
}

}  // namespace test_support
