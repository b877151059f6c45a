#pragma once

// Internal to the Win32 host services: whether two open files hold the same
// bytes.

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// Whether the files open for reading as `first` and `second` hold the same
// `size` bytes from where each handle stands: false as soon as a byte
// differs or either ends sooner. Bytes past them are not looked at. Both
// handles are left past what was read. A short read is read on, not taken
// for the end. Throws Failure of reading, naming `firstPath` or
// `secondPath`, when a read of that file fails.
bool sameBytes(HANDLE first, const std::string& firstPath, HANDLE second, const std::string& secondPath,
               std::uint64_t size);

}  // namespace platform
