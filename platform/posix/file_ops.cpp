#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/posix/atomic_file_handle.h"
#include "platform/posix/byte_digest.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/file_time.h"
#include "platform/posix/open_folder_handle.h"
#include "platform/posix/same_bytes.h"

namespace platform {

namespace {

// Refuses, before any data moves, every target that must not be replaced.
// Returns what stands there to be replaced, if anything.
std::optional<struct stat> checkTarget(const struct stat& source, const OpenFolder& folder, const std::string& target) {
    struct stat st {};
    const std::string name = target.substr(target.rfind('/') + 1);
    if (::fstatat(folder.handle().folder.get(), name.c_str(), &st, 0) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Failure::fromErrno(kCopyingTo, errno, target);
    }
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
        throw Failure(kCopyingTo, EINVAL, "Source and target are the same file", target);
    }
    if (S_ISDIR(st.st_mode)) throw Failure::fromErrno(kCopyingTo, EISDIR, target);
    // Root may write anyway; a read-only backup is the user's wish to keep it.
    if ((st.st_mode & S_IWUSR) == 0) throw Failure::fromErrno(kCopyingTo, EACCES, target);
    return st;
}

std::optional<mode_t> bitsOf(const std::optional<struct stat>& file) {
    return file ? std::optional<mode_t>(file->st_mode & 0777) : std::nullopt;
}

// A copy is open to no one its source is closed to, nor to anyone the umask
// keeps out of what the user makes (as cp does), and stays closed to whom the
// user closed an earlier copy; its owner can always replace it.
mode_t copyPermissions(mode_t source, std::optional<mode_t> earlierCopy) {
    const mode_t bits = (source & 0777 & ~creationMask()) | S_IRUSR | S_IWUSR;
    return earlierCopy ? bits & (*earlierCopy | S_IRUSR | S_IWUSR) : bits;
}

// How often a copy starts again while its source keeps changing under it (a
// drawing being saved): the first try and two more.
constexpr int kCopyTries = 3;

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether nothing wrote to the source between the two looks at it: every
// write moves its modification time, a truncation its change time too.
bool sameVersion(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && sameTime(before.st_mtim, after.st_mtim) &&
           sameTime(before.st_ctim, after.st_ctim);
}

struct stat statOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Failure::fromErrno(kReading, errno, path);
    return st;
}

// What the target's drive refused of a copy, so that later copies there go
// without it at once, not after a refused call each, which on a network drive
// is a round trip per file: the kernel's copy, by source device and target
// folder (EXDEV across file systems that cannot share data, ENOSYS or
// EOPNOTSUPP on a share). A drive that later reuses a device number only
// goes without the kernel's copy, whose buffered one is as exact, until the
// next run forgets. (Permission bits a drive keeps none of are remembered
// with the placement's refusals: keepsNoPermissionBits.)
class CopyRefusals {
public:
    bool kernelCopyRefused(dev_t source, const std::string& folder) {
        if (!anyRefused_.load(std::memory_order_acquire)) return false;
        const std::lock_guard lock(mutex_);
        return kernelCopies_.count({source, folder}) != 0;
    }

    void refuseKernelCopy(dev_t source, const std::string& folder) {
        const std::lock_guard lock(mutex_);
        kernelCopies_.insert({source, folder});
        anyRefused_.store(true, std::memory_order_release);
    }

    void forget() {
        const std::lock_guard lock(mutex_);
        kernelCopies_.clear();
        anyRefused_.store(false, std::memory_order_release);
    }

private:
    std::mutex mutex_;
    std::set<std::pair<dev_t, std::string>> kernelCopies_;
    std::atomic<bool> anyRefused_{false};
};

CopyRefusals& copyRefusals() {
    static CopyRefusals refusals;
    return refusals;
}

using std::chrono::nanoseconds;

nanoseconds sinceEpoch(const struct timespec& t) { return std::chrono::seconds(t.tv_sec) + nanoseconds(t.tv_nsec); }

// A time in whole seconds may have been cut down to them: FAT keeps times
// to 2 s, some shares and older file systems to 1 s.
constexpr nanoseconds kCoarsestTimes = std::chrono::seconds(2);

// The latest moment the source may have last been changed, on its own
// clock: its modification time moves with a write, its change time with a
// truncation and with times put back.
nanoseconds lastChange(const struct stat& st) {
    const auto latest = [](const struct timespec& t) {
        return sinceEpoch(t) + (t.tv_nsec == 0 ? kCoarsestTimes : nanoseconds(0));
    };
    return std::max(latest(st.st_mtim), latest(st.st_ctim));
}

nanoseconds now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return sinceEpoch(t);
}

void sleepFor(nanoseconds wait) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    struct timespec left {
        static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())
    };
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

// How long a source still being written is waited for: this many settle
// intervals in all, enough for a program to finish saving a large drawing.
constexpr int kSettleWaits = 5;

// The source, as it is now, once it has been left alone for `settle`: at
// once where its last change is that long ago, which is the usual case and
// costs nothing but a look at the clock. Else it is waited for until its
// last change is that long ago; a change time ahead of this machine's clock
// (a share whose clock runs ahead) is judged by watching the file for
// `settle` instead. Throws Failure when it keeps changing through every wait.
struct stat atRest(int from, struct stat st, std::chrono::milliseconds settle, const std::string& source) {
    if (settle <= nanoseconds(0)) return st;
    nanoseconds waited(0);
    for (;;) {
        const nanoseconds left = lastChange(st) + settle - now();
        if (left <= nanoseconds(0)) return st;
        const nanoseconds wait = std::min<nanoseconds>(left, settle);
        if (waited + wait > kSettleWaits * settle) {
            throw Failure(kReading, EBUSY, "The file was still being written", source);
        }
        sleepFor(wait);
        waited += wait;
        const struct stat later = statOf(from, source);
        if (sameVersion(st, later)) return later;
        st = later;
    }
}

// Copies runs of a source's bytes to the same places in its copy: in the
// kernel where it can, else through a buffer, for good, across file systems
// that cannot share data. Tells afterwards whether the source still holds
// what was copied.
class RangeCopier {
public:
    RangeCopier(int from, dev_t device, AtomicFile& to, const std::string& source)
        : from_(from),
          device_(device),
          to_(to),
          source_(source),
          folder_(folderOf(PathStyle::Posix, to.target())),
          inKernel_(!copyRefusals().kernelCopyRefused(device, folder_)) {}

    // Copies the bytes [offset, end). Returns where the copied bytes end:
    // `end`, or sooner where the source ends sooner, for it has shrunk.
    off_t copy(off_t offset, off_t end) {
        if (inKernel_) offset = copyInKernel(offset, end);
        return inKernel_ ? offset : copyThroughBuffer(offset, end);
    }

    // Whether a second read of the source gives what the copy holds, where
    // it was copied: what the kernel copied is read back from the copy, what
    // went through the buffer is known by its digest (so a drive that reads
    // back badly what is still being written, as some FUSE drivers do, is
    // not read back). Throws Failure when a read fails.
    bool sourceStillHolds() const {
        ByteDigest again;
        for (const Run& run : runs_) {
            const off_t length = run.end - run.offset;
            const bool same = run.inKernel ? sameBytes(from_, source_, to_.handle().descriptor(), to_.target(),
                                                       length, run.offset)
                                           : addBytesOf(from_, source_, run.offset, length, again);
            if (!same) return false;
        }
        return again.value() == written_.value();
    }

private:
    off_t copyInKernel(off_t offset, off_t end) {
        const off_t start = offset;
        while (offset < end) {
            off_t in = offset;
            off_t out = offset;
            const std::size_t size = static_cast<std::size_t>(std::min<off_t>(end - offset, 1 << 30));
            const ssize_t n = ::copy_file_range(from_, &in, to_.handle().descriptor(), &out, size, 0);
            if (n > 0) {
                offset += n;
                continue;
            }
            // Some file systems (FUSE, network shares) answer 0 before the
            // end: the reads through the buffer tell where the file ends.
            if (n == 0) {
                inKernel_ = false;
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
                inKernel_ = false;
                copyRefusals().refuseKernelCopy(device_, folder_);
                break;
            }
            // A full target, or one over its limits, is the target's failure.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                throw Failure::fromErrno(kWriting, errno, to_.target());
            }
            throw Failure::fromErrno(kReading, errno, source_);
        }
        if (offset > start) runs_.push_back({start, offset, true});
        return offset;
    }

    off_t copyThroughBuffer(off_t offset, off_t end) {
        if (::lseek(from_, offset, SEEK_SET) < 0) throw Failure::fromErrno(kReading, errno, source_);
        if (::lseek(to_.handle().descriptor(), offset, SEEK_SET) < 0) {
            throw Failure::fromErrno(kWriting, errno, to_.target());
        }
        buffer_.resize(1 << 17);
        const off_t start = offset;
        while (offset < end) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, buffer_.size()));
            const std::size_t got = readSome(from_, buffer_.data(), wanted, source_);
            if (got == 0) break;
            to_.write(buffer_.data(), got);
            written_.add(buffer_.data(), got);
            offset += static_cast<off_t>(got);
        }
        if (offset > start) runs_.push_back({start, offset, false});
        return offset;
    }

    // A run of bytes copied, and how.
    struct Run {
        off_t offset;
        off_t end;
        bool inKernel;
    };

    const int from_;
    const dev_t device_;
    AtomicFile& to_;
    const std::string& source_;
    const std::string folder_;
    bool inKernel_;
    std::vector<char> buffer_;
    std::vector<Run> runs_;
    // Of the bytes that went through the buffer, in the order of runs_.
    ByteDigest written_;
};

// The next run of data in `from` that starts at or after `offset` and before
// `size`, cut at `size`; none where only hole is left. Where the file
// system cannot tell data from hole, all of the rest is data.
std::optional<std::pair<off_t, off_t>> nextData(int from, off_t offset, off_t size, const std::string& source) {
    const off_t data = ::lseek(from, offset, SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return std::nullopt;  // hole up to the end, or the file has shrunk below `offset`
        if (errno == EINVAL) return std::pair{offset, size};
        throw Failure::fromErrno(kReading, errno, source);
    }
    if (data >= size) return std::nullopt;
    const off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) throw Failure::fromErrno(kReading, errno, source);
    return std::pair{data, std::min(hole, size)};
}

// Copies the data of the source, as `opened` describes it, and leaves its
// holes unwritten. Bytes appended meanwhile are not copied, so a file that
// keeps growing cannot keep the copy going. Returns false when the source
// has shrunk meanwhile. A source whose reads end before its size while that
// size stays is a failure: extending the copy would give it zeros where the
// source has data.
bool copyContent(int from, const struct stat& opened, RangeCopier& copier, AtomicFile& to, const std::string& source) {
    const off_t size = opened.st_size;
    off_t copied = 0;
    bool whole = true;
    // A file with a block for every byte has no hole to look for (st_blocks
    // counts 512-byte units).
    if (opened.st_blocks * 512 >= size) {
        copied = copier.copy(0, size);
        whole = copied == size;
    } else {
        for (off_t offset = 0; offset < size;) {
            const std::optional<std::pair<off_t, off_t>> data = nextData(from, offset, size, source);
            if (!data) break;
            copied = copier.copy(data->first, data->second);
            if (copied < data->second) {
                whole = false;
                break;
            }
            offset = copied;
        }
    }
    if (!whole) {
        if (statOf(from, source).st_size < size) return false;
        throw Failure(kReading, EIO, "The file ended before its size", source);
    }
    // A hole at the end has no data to write; a source that has shrunk
    // meanwhile is found by the caller.
    if (copied < size && ::ftruncate(to.handle().descriptor(), size) != 0) {
        throw Failure::fromErrno(kWriting, errno, to.target());
    }
    return true;
}

// Asks the host to start writing the copy to its device now.
void startWriteBack(int fd, const std::string& target) {
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return;
    // A file system that cannot start a write back on request still writes
    // everything at the flush; nothing is lost by going on without.
    if (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == ESPIPE) return;
    throw Failure::fromErrno(kWriting, errno, target);
}

// Whether the source still holds what `copier` copied into the copy open as
// `fd`, with the copy's early write back started meanwhile where `writeBack`
// asks for it. Starting it waits until the device has taken a large copy's
// writes, which the check of so large a copy need not wait for: that check
// runs on a thread of its own meanwhile, where one is to be had. Throws
// Failure when a read of the check or the start of the write back fails.
bool checkedWhileWrittenBack(const RangeCopier& copier, WriteBack writeBack, int fd, const std::string& target,
                             off_t size) {
    if (writeBack != WriteBack::Early) return copier.sourceStillHolds();
    std::future<bool> holds;
    if (size >= 2 * kSameBytesShare) {
        try {
            holds = std::async(std::launch::async, [&copier] { return copier.sourceStillHolds(); });
        } catch (const std::system_error&) {
            // No thread to be had: the check follows the write back's start.
        }
    }
    // A write back that fails is the copy's failure, whatever the check
    // finds; the check, which reads through the copy, is still waited for
    // (as std::async's future does when it goes).
    startWriteBack(fd, target);
    return holds.valid() ? holds.get() : copier.sourceStillHolds();
}

enum class Outcome { Done, NotHeld, SourceChanged };

// Whether the plain file `there` at `target` already holds the source, open
// as `from` and as `opened` describes it, by `unchanged`; where it does, it
// is given the times and bits a copy would have given it (a file system that
// keeps no bits keeps its own), and nothing else is written.
Outcome keepHeldBackup(int from, const struct stat& opened, const struct stat& there, const std::string& source,
                       const OpenFolder& folder, const std::string& target, UnchangedBy unchanged) {
    if (!S_ISREG(there.st_mode) || there.st_size != opened.st_size) return Outcome::NotHeld;
    const bool quick = unchanged == UnchangedBy::SizeAndTime;
    if (quick && !nearTimeOfSource(fileTimeOf(opened.st_mtim), fileTimeOf(there.st_mtim))) return Outcome::NotHeld;
    const bool timesDue = !quick && !timeKeptOfSource(fileTimeOf(opened.st_mtim), fileTimeOf(there.st_mtim));
    const mode_t bits = copyPermissions(opened.st_mode, there.st_mode & 0777);
    const bool bitsDue = (there.st_mode & 0777) != bits && !keepsNoPermissionBits(there.st_dev);
    if (quick && !bitsDue) return Outcome::Done;
    // Another user's backup in a folder both may write cannot take our time
    // or bits; a copy replaces it, as it always did.
    if ((timesDue || bitsDue) && there.st_uid != ::geteuid() && ::geteuid() != 0) return Outcome::NotHeld;
    const std::string name = target.substr(target.rfind('/') + 1);
    const int fd = ::openat(folder.handle().folder.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A backup its owner may write but not read cannot be compared; a copy
    // replaces it as it would any other.
    if (fd < 0 && (errno == EACCES || errno == EPERM)) return Outcome::NotHeld;
    // A backup gone since it was looked at (removed meanwhile, or a share's
    // client that still lists a name its server lost) is no backup: the
    // copy makes it anew.
    if (fd < 0 && errno == ENOENT) return Outcome::NotHeld;
    if (fd < 0) throw Failure::fromErrno(kReading, errno, target);
    Descriptor backup(fd);
    if (!quick) {
        if (!sameBytes(from, source, backup.get(), target, opened.st_size)) return Outcome::NotHeld;
        // Bytes read while the source was being written are of no one version.
        if (!sameVersion(opened, statOf(from, source))) return Outcome::SourceChanged;
    }
    if (timesDue) {
        const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
        if (::futimens(backup.get(), times) != 0) throw Failure::fromErrno(kWriting, errno, target);
    }
    if (bitsDue && ::fchmod(backup.get(), bits) != 0) {
        if (!noPermissionBits(errno)) throw Failure::fromErrno(kWriting, errno, target);
        noteKeepsNoPermissionBits(there.st_dev);
    }
    backup.close(kWriting, target);
    return Outcome::Done;
}

// Copies the source, open as `from` and as `opened` describes it, when it
// stays that version throughout, unless the target holds it already;
// returns SourceChanged, leaving the target as it was, when it changed
// meanwhile.
Outcome copyOneVersion(int from, const struct stat& opened, const std::string& source, const std::string& target,
                       TargetFolder folder, WriteBack writeBack, UnchangedBy unchanged) {
    const OpenFolder& into = *folder.open();
    const std::optional<struct stat> earlier =
        folder == TargetFolder::JustCreated ? std::nullopt : checkTarget(opened, into, target);
    if (earlier) {
        const Outcome held = keepHeldBackup(from, opened, *earlier, source, into, target, unchanged);
        if (held != Outcome::NotHeld) return held;
    }
    const bool newName = !earlier;
    AtomicFile copy(target, newName ? AtomicFile::Expected::NewName : AtomicFile::Expected::Replacing,
                    copyPermissions(opened.st_mode, bitsOf(earlier)), &into);
    RangeCopier copier(from, opened.st_dev, copy, source);
    if (!copyContent(from, opened, copier, copy, source)) return Outcome::SourceChanged;
    // The device writes while the copy is checked: what the copy holds,
    // against a second read of the source while both are still in memory.
    // Writes that move no time (through a mapping, or with the times put
    // back after) would otherwise give a copy of no version. The times then
    // tell of any write meanwhile.
    if (!checkedWhileWrittenBack(copier, writeBack, copy.handle().descriptor(), target, opened.st_size) ||
        !sameVersion(opened, statOf(from, source))) {
        return Outcome::SourceChanged;
    }
    copy.handle().keepTimes(opened.st_atim, opened.st_mtim, target);
    if (newName) {
        if (copy.commitAsNewName()) return Outcome::Done;
        // A name turned up meanwhile, or was there after all in a folder the
        // run has just made: it passes the same checks before the copy
        // replaces it, and keeps it as closed as it was.
        copy.setPermissions(copyPermissions(opened.st_mode, bitsOf(checkTarget(opened, into, target))));
    }
    if (folder.keep() != nullptr) (*folder.keep())(target, &into);
    copy.commitReplacing();
    return Outcome::Done;
}

}  // namespace

void copyFile(const std::string& source, const std::string& target, TargetFolder folder, WriteBack writeBack,
              UnchangedBy unchanged, std::chrono::milliseconds settle) {
    // Without waiting: a FIFO or device put under a listed name would hold
    // the copy, and the run, for good.
    Descriptor from(openOrFail(kReading, source, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat opened = statOf(from.get(), source);
    if (!S_ISREG(opened.st_mode)) throw notPlainFile(kReading, opened.st_mode, source);
    std::optional<OpenFolder> own;
    if (folder.open() == nullptr) {
        own = OpenFolder::holding(target, kCopyingTo);
        folder = folder.through(*own);
    }
    for (int tries = 1;; ++tries) {
        opened = atRest(from.get(), opened, settle, source);
        if (copyOneVersion(from.get(), opened, source, target, folder, writeBack, unchanged) != Outcome::SourceChanged) {
            return;
        }
        if (tries == kCopyTries) throw Failure(kReading, EAGAIN, "The file changed while it was being copied", source);
        opened = statOf(from.get(), source);
    }
}

void forgetCopyRefusals() { copyRefusals().forget(); }

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(kDeleting, errno, path);
}

void flushFileSystem(const std::string& path) {
    Descriptor folder(openOrFail(kFlushing, path, O_RDONLY | O_DIRECTORY));
    if (::syncfs(folder.get()) != 0) throw Failure::fromErrno(kFlushing, errno, path);
    folder.close(kFlushing, path);
}

}  // namespace platform
