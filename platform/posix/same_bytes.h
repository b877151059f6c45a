#pragma once

// Internal to the host services: whether two open files hold the same bytes.

#include <sys/types.h>

#include <string>

namespace platform {

// Whether the files open for reading as `first` and `second` hold the same
// `size` bytes from `offset` (their start, unless told): false as soon as a
// byte differs or either ends sooner (it shrank, or was shorter from the
// start). Bytes past them are not looked at. Reads at offsets of its own, so neither descriptor's
// offset moves, and a short read is read on, not taken for the end. Throws
// Failure of reading, naming `firstPath` or `secondPath`, when a read of
// that file fails.
bool sameBytes(int first, const std::string& firstPath, int second, const std::string& secondPath, off_t size,
               off_t offset = 0);

}  // namespace platform
