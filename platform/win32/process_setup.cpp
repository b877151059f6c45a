#include "platform/process_setup.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace platform {

// A drive without its medium then answers "not ready", a failure like any
// other, instead of the system stopping the program with a box that asks for
// the disk.
void prepareProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

namespace {

bool isSent(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

bool useStartingConsole() noexcept {
    const bool outSent = isSent(STD_OUTPUT_HANDLE);
    const bool errSent = isSent(STD_ERROR_HANDLE);
    if ((outSent && errSent) || !AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // The C streams were set up without a console; they are opened anew on
    // it, and the C++ streams write through them.
    if (!outSent && std::freopen("CONOUT$", "w", stdout) == nullptr) return false;
    if (!errSent && std::freopen("CONOUT$", "w", stderr) == nullptr) return false;
    return true;
}

namespace {

std::atomic<int> caughtStopSignal{0};

// Called on a thread of its own. Each kind is taken once; a second one is
// left to the system's default, which ends the program.
BOOL WINAPI noteStopRequest(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
    int none = 0;
    return caughtStopSignal.compare_exchange_strong(none, SIGINT) ? TRUE : FALSE;
}

}  // namespace

void catchStopSignals() noexcept { SetConsoleCtrlHandler(noteStopRequest, TRUE); }

// A process has one handle table; its lock is not where copies wait here.
void ownDescriptorTable() noexcept {}

bool threadsOwnDescriptorTables() noexcept { return false; }

std::uint64_t descriptorTable() noexcept { return 0; }

int stopSignal() noexcept { return caughtStopSignal.load(); }

bool standardErrorIsTerminal() noexcept { return _isatty(_fileno(stderr)) != 0; }

// Handles are limited only by the system's memory.
std::optional<std::size_t> openFilesLeft() noexcept { return std::nullopt; }

}  // namespace platform
