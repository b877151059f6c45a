#pragma once

#include <cstddef>
#include <cstdint>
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

// Lets a window program started from a console answer there: on Windows,
// where such a program has no console of its own, its standard output and
// error go to the console of the program that started it (a command
// prompt), each unless it is already sent somewhere (a file, a pipe).
// Returns whether it took that console; false on POSIX, where a program
// keeps the terminal it is started from. Never throws.
bool useStartingConsole() noexcept;

// Catches the requests to end the program that a run should answer by
// stopping cleanly rather than at once: SIGTERM and SIGINT on POSIX (a timer
// or a session ended, Ctrl-C), Ctrl-C, Ctrl-Break and the console's closing
// on Windows. From then on stopSignal tells the first one caught. A second
// one of the same kind ends the program at once, as it would have without
// this. Call once, early, before any thread is started. Never throws.
void catchStopSignals() noexcept;

// Gives the calling thread a table of open files of its own, holding only
// the process's standard streams, so that the files it opens and closes
// never wait for other threads' on the one table's lock, and no file the
// process closes stays open in it (a lock above all). On Linux; elsewhere,
// where the host refuses, or in a ThreadSanitizer build, the thread goes on
// with the shared table, which only costs time. The thread must not use a
// descriptor another thread opened, nor leave one open for another; the
// descriptors it holds stay open until it ends. Never throws.
void ownDescriptorTable() noexcept;

// Whether ownDescriptorTable gives a thread a table of its own here: tried
// on a thread started and ended for it (a sandbox may refuse what the
// kernel offers). False where no thread can be started. Never throws.
bool threadsOwnDescriptorTables() noexcept;

// The table of open files the calling thread uses: 0 for the process's,
// which every thread without one of its own shares, and a number of its own
// for each thread that ownDescriptorTable gave one. Never throws.
std::uint64_t descriptorTable() noexcept;

// The number of the first stop request catchStopSignals caught (SIGTERM or
// SIGINT; Windows' requests count as SIGINT), or 0 when none came. Cheap
// enough to ask before each file; safe from any thread. Never throws.
int stopSignal() noexcept;

// Whether the process's standard error is a terminal, which a person
// watches (not a file, a pipe or the journal). Never throws.
bool standardErrorIsTerminal() noexcept;

// How many more files the process's own table may have open at once, as
// the host limits it now (on POSIX the soft RLIMIT_NOFILE less the
// descriptors open there; a table of a thread's own has the same limit);
// nullopt when the limit is too high to be worth counting (Windows sets
// none). Never throws.
std::optional<std::size_t> openFilesLeft() noexcept;

}  // namespace platform
