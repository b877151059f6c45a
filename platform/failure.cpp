#include "platform/failure.h"

#include <cstring>

namespace platform {

namespace {

// The path quoted as the shell's own tools quote one, so that where it ends
// is plain, blanks and all: 'a b', "it's", and 'it'\''s "x"' for both quotes.
std::string quoted(const std::string& path) {
    if (path.find('\'') == std::string::npos) return '\'' + path + '\'';
    if (path.find_first_of("\"$`\\") == std::string::npos) return '"' + path + '"';
    std::string text = "'";
    for (const char c : path) {
        if (c == '\'') {
            text += "'\\''";
        } else {
            text += c;
        }
    }
    return text + '\'';
}

std::string messageOf(const Operation& operation, const std::string& description, const std::string& path) {
    std::string text = "Cannot ";
    text += operation.action;
    if (!path.empty()) {
        text += ' ';
        text += quoted(path);
    }
    text += ": ";
    text += description;
    return text;
}

}  // namespace

Failure::Failure(Operation operation, int number, std::string description, std::string path)
    : std::runtime_error(messageOf(operation, description, path)),
      operation_(operation),
      number_(number),
      description_(std::move(description)),
      path_(std::move(path)) {}

Failure Failure::fromErrno(Operation operation, int err, std::string path) {
    return Failure(operation, err, std::strerror(err), std::move(path));
}

Failure Failure::withOperation(Operation operation) const { return Failure(operation, number_, description_, path_); }

}  // namespace platform
