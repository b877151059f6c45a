#pragma once

namespace platform {

// Readies the process for its file work; the program calls it first thing.
// On POSIX a file size limit then makes the write that passes it fail
// (EFBIG, "File too large"), a failure like any other, instead of ending the
// program; on Windows a drive without its medium answers "not ready", a
// failure like any other, instead of the system asking for the disk.
void prepareProcess();

}  // namespace platform
