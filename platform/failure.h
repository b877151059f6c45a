#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// What the program was doing when a failure happened, in the two places the
// user reads it. Both texts are the program's own and live as long as it.
struct Operation {
    // Follows "Cannot " and comes before the path in a message:
    // "create the folder", "save the target folder to".
    const char* action;
    // Comes before the path where a log line names it: "creating", as in
    // "Permission denied (creating /mnt/backup/jobs/2001)".
    const char* activity;
};

// The host's operations that more than one of its services can fail in.
inline constexpr Operation kReading{"read", "reading"};
inline constexpr Operation kWriting{"write", "writing"};
inline constexpr Operation kCreatingFolder{"create the folder", "creating"};
inline constexpr Operation kListingFolder{"open the folder", "listing"};
inline constexpr Operation kDeleting{"delete", "deleting"};
// And those of one service that both hosts' forms of it name alike.
inline constexpr Operation kCopyingTo{"copy to", "copying to"};
inline constexpr Operation kFlushing{"flush the file system of", "flushing"};
inline constexpr Operation kCreatingFile{"create", "creating"};
inline constexpr Operation kLocking{"lock", "locking"};
inline constexpr Operation kStarting{"start", "starting"};
inline constexpr Operation kFindingProgramFolder{"find the program folder through", "finding the program folder through"};
inline constexpr Operation kFindingCurrentFolder{"find the current folder", "finding the current folder"};

// The one failure type of the program: what was being done, a number, the
// host's description of it and the path it concerns. The number is the
// host's own (an errno value on POSIX, a system error code on Windows), or
// the program's own for a failure it finds itself.
class Failure : public std::runtime_error {
public:
    Failure(Operation operation, int number, std::string description, std::string path);

    // A failure for the C library's errno value `err`, described by its
    // strerror text.
    static Failure fromErrno(Operation operation, int err, std::string path);

    // The same failure told as a step of the wider `operation` its caller
    // was doing: a failed write of the target-folder file is a failure to
    // save the target folder to that file.
    Failure withOperation(Operation operation) const;

    const Operation& operation() const noexcept { return operation_; }
    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& path() const noexcept { return path_; }

    // What the user is told, also given by what(): "Cannot <action> <path>:
    // <description>", the path quoted as the shell's tools quote it, as in
    // "Cannot save the target folder to '/opt/backup/bin/velmora1.dat': Is a
    // directory"; without the path when the failure has none.
    std::string message() const { return what(); }

private:
    Operation operation_;
    int number_;
    std::string description_;
    std::string path_;
};

// Whether the failure says that the drive holding its path has lost its
// medium or device: not ready or without a medium (or, on Windows, a drive
// letter that names no drive at all). The run time's "device unavailable".
bool meansDeviceUnavailable(const Failure& failure);

// The failure of `operation` the program raises itself for a drive it finds
// absent: the host's own number for a drive without its medium (so that
// meansDeviceUnavailable holds), described as the run time describes its
// failure 68, "Device Unavailable".
Failure deviceUnavailable(Operation operation, std::string path);

// Whether the failure says that something already stands under the name
// the operation wanted to create.
bool meansNameTaken(const Failure& failure);

// What the failure says of the descriptors or handles left to open another
// file with: none left in the table of open files the failing call used
// (the process's, or a thread's own), none left in the whole system, or
// nothing of the kind.
enum class DescriptorShortage { None, InTable, InSystem };
DescriptorShortage descriptorShortageOf(const Failure& failure);

}  // namespace platform
