#pragma once

#include <chrono>
#include <string>

#include "platform/folder_chain.h"

namespace platform {

// How long a source must have been left alone before the run copies it:
// longer than a program takes between the truncation of a drawing it saves
// in place and its first write, short enough that a drawing saved a moment
// before the run is still in it.
inline constexpr std::chrono::milliseconds kSettleInterval{2000};

// Copies the plain file `source` to `target`, creating or replacing it,
// unless a plain file there holds the source already (see `unchanged`).
// The copy gets the source's modification time, its holes (a sparse source
// stays sparse where the file systems can tell data from hole; the bytes are
// equal either way) and its read, write and run bits less those of the
// umask, with owner read and write added, less any that an earlier target it
// replaces lacked: a backup the user made private stays private. A target
// file system that keeps no bits (FAT, exFAT) gives what it gives. Its owner
// is the caller. The copy is of one version of the source, taken at rest: a
// source changed within the last `settle` (its modification or change time
// that recent, on the source's own clock and to the coarseness of its file
// system's times; a program saving a drawing in place may be between its
// truncation and its writes) is waited for until it has been left alone
// that long, for five such intervals at most; one whose times are ahead of
// this machine's clock is watched for `settle` instead. A source at rest
// costs nothing more than a look at the clock. Once made, the copy is
// compared with a second read of the source; where the source changed
// while it was copied (its times, or only its bytes, as through a memory
// mapping), the copy starts again, up to three times in all. The wait is
// the POSIX host's: on Windows a source is shared for reading only while it
// is copied, so no program writes to it meanwhile, and one still writing it
// holds it open, so the copy fails as of a locked file. It is written as an
// AtomicFile: it takes the
// target's name only when complete, as a new name where there is none (never
// replacing one that turns up meanwhile before it is checked) or by a rename
// over an earlier target. So a failed or interrupted copy never leaves a
// partial file under the name, an earlier target stays as it was, and copies
// by other programs into the same folder never mix with it.
// Throws Failure when the source is missing, unreadable or not a plain file
// (a FIFO or a device is refused without waiting on it), the source was
// still being written through every wait ("The file was still being
// written"), it kept changing through every try ("The file changed while
// it was being copied"), the target is a folder, the target is
// read-only (no owner write bit; refused even for root), the target is the
// source itself, the target's file system refuses the name (described as
// such), or any write, setting of its bits (where the file system keeps
// bits), close or rename fails (a full disk, a file size limit), or the
// target cannot be read to compare it (other than for want of permission:
// it is then written anew). No temporary file is left behind on failure.
//
// `folder` says what the caller knows of the target's folder: in one it has
// just created, there is no earlier target to check, so the copy goes
// straight to a new name; should a name be there after all, it is checked
// as always before anything replaces it. Where the caller holds the folder
// open (the one it checked, see OpenFolder), every step of the copy goes
// through it, so the copy lands in that folder or fails, whatever the
// folder's path leads to meanwhile; else the copy goes into the folder the
// path names when it starts.
//
// `writeBack` says when the copy's data starts on its way to the device:
// with the caller's later flush of the file system alone (WithFlush), or
// asked of the host as soon as the copy is complete (Early), so that while
// other copies go on the later flush finds most of it written. Early is a
// request, never a promise: only the flush makes the copy durable. It fails
// the copy when the host already knows the data cannot be written (an I/O
// error, a full device), and is skipped where the host cannot start a write
// back on its own. On Windows each copy is flushed before it takes its name
// (see flushFileSystem), whichever is asked.
//
// `unchanged` says how a plain file of the source's size at `target` is
// found to hold the source already: by its bytes, all of them read and
// compared (Bytes), or by its modification time alone, equal to the
// source's within what the target keeps of a time (SizeAndTime: 2 seconds
// where the backup's time has whole seconds only, as on FAT, else 10 ms).
// One that holds it is not written again: it is given the source's times
// where they differ (on Windows its last-write time, the one a copy takes;
// Bytes alone: SizeAndTime finds them equal) and the bits a copy would have
// given it (on Windows, which keeps no bits, the attributes that hide a file
// are cleared, as a copy has none), and is otherwise left as it is, its
// inode (file id) and change time included where nothing is set. A
// read-only target fails all the same. On Windows the backup is read shared
// for reading alone, as the source is, so neither changes while they are
// compared.
//
// Where `folder` keeps what a copy replaces (see keeping), the copy, once
// complete and known to differ from the target, first has it kept: a
// failure to keep it fails the copy, and the target is left as it was.
class KeepReplaced;
class TargetFolder {
public:
    enum Kind { MayHoldTarget, JustCreated };
    // `open`, where given, is the folder that holds the target, open; it
    // must outlive the copy.
    TargetFolder(Kind kind = MayHoldTarget, const OpenFolder* open = nullptr) noexcept : kind_(kind), open_(open) {}
    bool operator==(Kind kind) const noexcept { return kind_ == kind; }
    const OpenFolder* open() const noexcept { return open_; }
    // The same, with the folder open as `open`.
    TargetFolder through(const OpenFolder& open) const noexcept {
        TargetFolder folder = *this;
        folder.open_ = &open;
        return folder;
    }
    // The same, with `keep` called before a target is replaced; it must
    // outlive the copy.
    TargetFolder keeping(const KeepReplaced& keep) const noexcept {
        TargetFolder folder = *this;
        folder.keep_ = &keep;
        return folder;
    }
    const KeepReplaced* keep() const noexcept { return keep_; }

private:
    Kind kind_;
    const OpenFolder* open_;
    const KeepReplaced* keep_ = nullptr;
};

// What keeps a backup elsewhere before a copy replaces it.
class KeepReplaced {
public:
    // Called with the target's path, and the folder that holds it open
    // where the copy has it, just before the copy replaces the target,
    // whose bytes differ from the copy's. Throws Failure when it could not
    // keep it; the copy is then not made.
    virtual void operator()(const std::string& target, const OpenFolder* folder) const = 0;

protected:
    ~KeepReplaced() = default;
};
enum class WriteBack { WithFlush, Early };
enum class UnchangedBy { Bytes, SizeAndTime };
void copyFile(const std::string& source, const std::string& target,
              TargetFolder folder = TargetFolder::MayHoldTarget, WriteBack writeBack = WriteBack::WithFlush,
              UnchangedBy unchanged = UnchangedBy::Bytes, std::chrono::milliseconds settle = kSettleInterval);

// What a drive refused of a copy (the kernel's copy into a folder, setting
// the bits of a backup that holds its source already) is remembered, so that
// later copies there go without at once. A drive plugged in later may reuse
// a device's number: each run starts by forgetting.
void forgetCopyRefusals();

// Whether anything (file, folder, device) exists at `path`, hidden or not.
bool pathExists(const std::string& path);

// Deletes a file. Throws Failure.
void deleteFile(const std::string& path);

// Makes every copy under `path` durable on its device: on POSIX it flushes
// the file system that holds `path`; on Windows each copy was flushed as it
// was made (a volume's flush needs administrator rights), so only the
// folder's presence is checked. Throws Failure.
void flushFileSystem(const std::string& path);

}  // namespace platform
