#pragma once

#include <cstddef>
#include <optional>

namespace platform {

// Readies the process for its file work; the program calls it first thing.
// On POSIX a file size limit then makes the write that passes it fail
// (EFBIG, "File too large"), a failure like any other, instead of ending the
// program; so does a write to a pipe whose reader has gone (EPIPE); and a
// standard stream the program was started without is held by /dev/null, so
// no file the program opens takes its place. On Windows a drive without its
// medium answers "not ready", a failure like any other, instead of the
// system asking for the disk.
void prepareProcess();

// How many more files the process may have open at once, as the host
// limits it now (on POSIX the soft RLIMIT_NOFILE less the descriptors open);
// nullopt when the limit is too high to be worth counting (Windows sets
// none). Never throws.
std::optional<std::size_t> openFilesLeft() noexcept;

}  // namespace platform
