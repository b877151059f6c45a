#pragma once

// Other local users, for tests that act as someone else sharing a folder.
// Only root can become another user, as CI's test runs are; POSIX alone.

#include <sys/types.h>

#include <functional>
#include <string>

namespace test_support {

// Two users besides the one running the tests: nobody, and the user below.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr uid_t kSecondUser = 65533;

// Whether this process can act as other users: it runs as root.
bool canActAsOtherUsers();

// Runs `body` in a forked child that has become `user`, with the group of
// the same number alone, and returns its exit code as runInChild does;
// 97 when it could not become that user.
int runAs(uid_t user, const std::function<int()>& body);

// Inside a child that has become another user (runAs): limits it to the
// one process it is, as a user at the limit of their processes is, so that
// no thread can be started. Returns false when a thread still can be.
bool withNoThreadToBeHad();

// Gives `path` (itself, never what a link there names) to `user` and the
// group of the same number. Throws std::runtime_error when it cannot.
void giveTo(const std::string& path, uid_t user);

// Leaves beside `target` what a writer that `user` ran leaves when it is
// killed before its commit (as test_support::leaveStaleTemporary does), its
// temporary made under the umask `mask`: 0 leaves one that anyone may
// write, 077 one that only its user may open. Returns whether it did.
bool leaveStaleTemporaryOf(uid_t user, const std::string& target, mode_t mask);

}  // namespace test_support
