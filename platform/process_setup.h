#pragma once

namespace platform {

// Readies the process for its file work; the program calls it first thing.
// A file size limit then makes the write that passes it fail (EFBIG, "File
// too large"), a failure like any other, instead of ending the program.
void prepareProcess();

}  // namespace platform
