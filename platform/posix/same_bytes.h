#pragma once

// Internal to the host services: whether two open files hold the same bytes.

#include <sys/types.h>

#include <string>

namespace platform {

// Two files of at least twice this size are compared in shares of at least
// this size, each but the first on a thread of its own, so that one large
// drawing (whose copy no other worker shares) is not read twice by one core
// alone. Smaller, a thread would cost more than it saves.
constexpr off_t kSameBytesShare = off_t{16} << 20;

// Whether the files open for reading as `first` and `second` hold the same
// `size` bytes from `offset` (their start, unless told): false as soon as a
// byte differs or either ends sooner (it shrank, or was shorter from the
// start). Bytes past them are not looked at. Reads at offsets of its own, so neither descriptor's
// offset moves, and a short read is read on, not taken for the end; a large
// size is read in shares (above) on threads of its own, or on the caller's
// where no thread is to be had. Throws Failure of reading, naming
// `firstPath` or `secondPath`, when a read of that file fails and no
// difference was found elsewhere.
bool sameBytes(int first, const std::string& firstPath, int second, const std::string& secondPath, off_t size,
               off_t offset = 0);

}  // namespace platform
