#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace platform {

Failure::Failure(int number, std::string description, std::string path)
    : std::runtime_error(description + ": " + path),
      number_(number),
      description_(std::move(description)),
      path_(std::move(path)) {}

Failure Failure::fromErrno(int err, std::string path) {
    int number = err;
    switch (err) {
        // The ways a drive whose medium or device went away answers.
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV:
        case EIO:
        case ENOTCONN:
        case ESTALE:
            number = kDeviceUnavailable;
            break;
        default:
            break;
    }
    return Failure(number, std::strerror(err), std::move(path));
}

}  // namespace platform
