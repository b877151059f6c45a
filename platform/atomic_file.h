#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_chain.h"

namespace platform {

// A file written beside its target that takes the target's name only when
// it is complete, so the name never holds a partial file and an earlier file
// stands until the new one replaces it whole.
//
// Until the commit the content lives in a temporary that is private to its
// writer: a file with no name, or one under a hidden name of its own (see
// isTemporaryName), created where no file was and locked by its writer for
// as long as it bears that name. No other writer ever opens or truncates it,
// and removeStaleTemporaries leaves it alone. Where the file system has no
// unnamed files, every temporary is a named one; where it can neither link
// nor rename without replacing (exFAT, FAT), a new name is taken by a plain
// rename once nothing stands there (see commitAsNewName).
//
// An AtomicFile that is destroyed without a commit leaves nothing behind.
class AtomicFile {
public:
    // The commit the caller expects; either may follow all the same. It
    // picks the cheaper temporary: an unnamed file takes a new name itself,
    // while a named one is ready at once for a rename over an earlier file.
    // (A killed writer leaves nothing of an unnamed file; what it leaves of a
    // named one, removeStaleTemporaries removes.)
    enum class Expected { NewName, Replacing };

    // Opens the temporary in the folder of `target`: in `folder` where it is
    // given (the folder open that holds `target`), through which every step
    // then goes, so the file lands there whatever the folder's path leads to
    // meanwhile; else in the folder the path names now. With `permissions`
    // (the bits rwx for owner, group and others, and no more) the temporary
    // can be written by its writer alone (and read by others only where
    // those bits let them read the finished file) and takes exactly those
    // bits with the target's name, whatever the umask; without, it has the
    // host's default for a new file from the start. Throws Failure when the folder is
    // missing or the file cannot be created there.
    AtomicFile(std::string target, Expected expected, std::optional<unsigned> permissions = std::nullopt,
               const OpenFolder* folder = nullptr);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& target() const noexcept { return target_; }

    // Appends `size` bytes. Throws Failure naming the target on a failed or
    // short write (a full disk, a file size limit).
    void write(const char* data, std::size_t size);

    // Makes the content written so far durable on the device. Throws Failure.
    void sync();

    // The bits the file takes with its name, in place of those given at the
    // start or the host's default. (Only bits given at the start keep the
    // temporary private until then.)
    void setPermissions(unsigned permissions);

    // Gives the file the target's name where nothing bears it: returns false
    // when the name is taken, leaving it as it was and the file uncommitted,
    // so the caller may look at what is there and commit again with
    // commitReplacing. On a file system that can neither link nor rename
    // without replacing, a file another program puts under the name in the
    // moment between the look and the rename is replaced; the name holds a
    // whole file all the same. Throws Failure when the permissions cannot be set
    // (other than on a file system that keeps none), the close fails (the first report
    // of a lost write: the file is then discarded) or the name cannot be set
    // (a name the file system refuses is described as such).
    bool commitAsNewName();

    // Gives the file the target's name, replacing whatever file bears it in
    // one step. Throws Failure when the permissions cannot be set, or the
    // close or the rename fails; the file is then discarded and the target
    // left as it was.
    void commitReplacing();

    // The host's view of the open temporary, for the host services that
    // write into it directly; each host defines it.
    class Handle;
    Handle& handle() noexcept { return *handle_; }

private:
    std::string target_;
    std::unique_ptr<Handle> handle_;
};

// What a file system refused of the ways a temporary can take its name (an
// unnamed file, a rename that refuses to replace, a link) is remembered for
// its device, so later files there go the way it allows at once. A drive
// plugged in later may reuse a device's number: each run starts by
// forgetting, so what it meets is learnt afresh.
void forgetPlacementRefusals();

// Whether `name` (no folder part) has the form an AtomicFile gives its
// temporary: hidden, with a fixed beginning and end around a unique part.
bool isTemporaryName(std::string_view name) noexcept;

// Removes the temporaries in `folder` that a writer killed before its commit
// left there, and never one that a live writer holds. A missing folder holds
// none. One the user may not open or remove (another user's, in a folder
// others share) is passed over. Throws Failure when `folder` cannot be read
// (it is a plain file, for one) or a stale temporary cannot be removed for
// any other reason.
void removeStaleTemporaries(const std::string& folder);
// The same in the open `folder`, never through its path.
void removeStaleTemporaries(const OpenFolder& folder);

}  // namespace platform
