#pragma once

// Faults of the host on demand. On POSIX the test programs are linked with
// the host calls below wrapped (tests/CMakeLists.txt); unarmed, every wrapped
// call is the host's own. Windows has no wrapped calls: the faults that need
// one (failNextCall, raceNextMkdir, runAfterNextClose, runBeforeNextFlock,
// failNextOpenOf) are POSIX's alone,
// and nothing is ever pending there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// (CopyFileRange failing with EXDEV plays a target on another file system,
// into which the kernel cannot copy.)
enum class HostCall { Fsync, Close, Mkdir, CopyFileRange, SyncFileRange, Flock };

// The next call of `call` that this thread makes fails with `err`. A close
// still releases its descriptor, as the host's own does when it fails.
void failNextCall(HostCall call, int err);

// The next mkdir that this thread makes finds its folder made by someone
// else between the caller's test for it and the creation (EEXIST).
void raceNextMkdir();

// Runs `action` right after the next close that this thread makes, before
// the code that called it goes on: what another program does in that moment.
void runAfterNextClose(std::function<void()> action);

// Runs `action` right before the next flock that this thread makes (after
// one that failNextCall fails, when both are armed): what another program
// does between the opening of a lock file and its locking.
void runBeforeNextFlock(std::function<void()> action);

// The next open of `path`, by any thread, fails with `err`; `failed`, when
// set, then runs on that thread before the open returns.
void failNextOpenOf(const std::string& path, int err, std::function<void()> failed = {});

// Whether a fault this thread armed has not been met yet.
bool hostFaultPending();

// The host services' temporaries: unnamed files for new names, or, as
// where the file system has no unnamed files (a FAT drive, for one, and
// Windows throughout), files under names of their own throughout.
enum class Temporaries { Unnamed, Named };
void PrintTo(Temporaries kind, std::ostream* os);
// The kinds this host makes: both on POSIX, named ones alone on Windows.
std::vector<Temporaries> hostTemporaryKinds();
// Those kinds, as test parameters, and the test name of each.
inline const auto kTemporaryKinds = testing::ValuesIn(hostTemporaryKinds());
std::string temporariesName(const testing::TestParamInfo<Temporaries>& info);

// While it lives, the host services make temporaries of `kind`: for Named,
// opening an unnamed file fails as where the file system has none, in every
// thread and in children forked meanwhile. `kind` is one of
// hostTemporaryKinds().
class TemporariesOfKind {
public:
    explicit TemporariesOfKind(Temporaries kind);
    ~TemporariesOfKind();
    TemporariesOfKind(const TemporariesOfKind&) = delete;
    TemporariesOfKind& operator=(const TemporariesOfKind&) = delete;

private:
    bool earlier_;
};

// Leaves beside `target` what a writer killed before its commit leaves: the
// named temporary of an AtomicFile, part written and no longer locked.
void leaveStaleTemporary(const std::string& target);

}  // namespace test_support
