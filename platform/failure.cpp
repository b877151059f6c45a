#include "platform/failure.h"

#include <cstring>

namespace platform {

Failure::Failure(int number, std::string description, std::string path)
    : std::runtime_error(description + ": " + path),
      number_(number),
      description_(std::move(description)),
      path_(std::move(path)) {}

Failure Failure::fromErrno(int err, std::string path) { return Failure(err, std::strerror(err), std::move(path)); }

}  // namespace platform
