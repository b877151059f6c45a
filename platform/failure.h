#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The number a failure carries when a drive's medium or device is gone.
inline constexpr int kDeviceUnavailable = 68;

// The one failure type of the program: a number, the host's description of it
// and the path it concerns. what() gives "description: path".
class Failure : public std::runtime_error {
public:
    Failure(int number, std::string description, std::string path);

    // A failure for the errno value `err`: number is `err`, except that the
    // codes of a vanished medium or device become kDeviceUnavailable; the
    // description is the host's text for `err` (strerror).
    static Failure fromErrno(int err, std::string path);

    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& path() const noexcept { return path_; }

private:
    int number_;
    std::string description_;
    std::string path_;
};

}  // namespace platform
