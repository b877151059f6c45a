// The helper program of the Windows tests, ended from outside midway:
//   child_program copy SOURCE TARGET   copies over and over
//   child_program lock PATH READY      holds the lock on PATH, writes READY
//   child_program sleep MILLISECONDS   waits, holding nothing
#include <windows.h>

#include <string>

#include "platform/file_lock.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) return 2;
    const std::string task = argv[1];
    if (task == "copy" && argc == 4) {
        for (;;) platform::copyFile(argv[2], argv[3]);
    }
    if (task == "lock" && argc == 4) {
        const std::optional<platform::FileLock> held = platform::FileLock::tryAcquire(argv[2]);
        if (!held) return 1;
        platform::writeLinesAtomically(argv[3], {"held"});
        Sleep(INFINITE);
    }
    if (task == "sleep" && argc == 3) {
        Sleep(static_cast<DWORD>(std::stoul(argv[2])));
        return 0;
    }
    return 2;
}
