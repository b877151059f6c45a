#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The number a failure carries when a drive's medium or device is gone.
inline constexpr int kDeviceUnavailable = 68;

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

// The one failure type of the program: what was being done, a number, the
// host's description of it and the path it concerns.
class Failure : public std::runtime_error {
public:
    Failure(Operation operation, int number, std::string description, std::string path);

    // A failure for the errno value `err`: number is `err`, except that the
    // codes of a vanished medium or device become kDeviceUnavailable; the
    // description is the host's text for `err` (strerror).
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
    // <description>", as in "Cannot save the target folder to
    // /opt/backup/bin/velmora1.dat: Is a directory"; without the path when
    // the failure has none.
    std::string message() const { return what(); }

private:
    Operation operation_;
    int number_;
    std::string description_;
    std::string path_;
};

}  // namespace platform
