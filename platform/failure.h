#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The one failure type of the program: a number, the host's description of it
// and the path it concerns. what() gives "description: path". The number is
// the host's own (an errno value on POSIX, a system error code on Windows),
// or the program's own for a failure it finds itself.
class Failure : public std::runtime_error {
public:
    Failure(int number, std::string description, std::string path);

    // A failure for the C library's errno value `err`, described by its
    // strerror text.
    static Failure fromErrno(int err, std::string path);

    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& path() const noexcept { return path_; }

private:
    int number_;
    std::string description_;
    std::string path_;
};

// Whether the failure says that the drive holding its path has lost its
// medium or device: not ready or without a medium (or, on Windows, a drive
// letter that names no drive at all). The run time's "device unavailable".
bool meansDeviceUnavailable(const Failure& failure);

// The failure the program raises itself for a drive it finds absent: the
// host's own number for a drive without its medium (so that
// meansDeviceUnavailable holds), described as the run time describes its
// failure 68, "Device Unavailable".
Failure deviceUnavailable(std::string path);

// Whether the failure says that something already stands under the name
// the operation wanted to create.
bool meansNameTaken(const Failure& failure);

}  // namespace platform
