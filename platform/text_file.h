#pragma once

#include <string>
#include <vector>

namespace platform {

// The program holds text as UTF-8. On POSIX the files hold the same bytes;
// on Windows they are in the ANSI code page, converted on reading and
// writing.
//
// Each function here works on plain files alone: a folder, FIFO, device or
// socket under the name is a Failure ("Is a FIFO, not a plain file"), and
// none of them waits on one.

// Reads every line of a text file. CR LF, LF and a lone CR each end a line;
// a final line without an end counts; the line ends are not kept.
// Throws Failure when the file cannot be opened or read.
std::vector<std::string> readLines(const std::string& path);

// Reads the whole file, line ends and all, as text (on Windows from the
// ANSI code page). Throws Failure when the file cannot be opened or read.
std::string readText(const std::string& path);

// Splits text into lines by the rules of readLines.
std::vector<std::string> splitLines(const std::string& text);

// The text of `lines`, each followed by CR LF.
std::string joinWithCrLf(const std::vector<std::string>& lines);

// Replaces the file with `lines`, each ended by CR LF, whole or not at all:
// written as an AtomicFile, flushed to the device, then renamed over it, so
// that a reader sees the old lines or the new ones and two writers at once
// leave the lines of one of them. Throws Failure on any failed write, flush,
// close or rename, or when something other than a plain file bears the
// name, and on Windows for a line the ANSI code page cannot hold (a
// selection file must give back the very names written to it); the old file
// then stands.
void writeLinesAtomically(const std::string& path, const std::vector<std::string>& lines);

// Whether writeLinesAtomically can write `line` and readLines give it back
// as it is: always on POSIX, where the file holds the bytes; on Windows when
// the ANSI code page has each of its characters. Never throws but for a
// lack of memory.
bool textFileCanHold(const std::string& line);

// Creates the file empty when it is missing. Throws Failure.
void createEmptyFile(const std::string& path);

// Whether a plain, readable-as-text file is at `path` (a folder or device is
// not one).
bool plainFileExists(const std::string& path);

// Opens the file for append (creating it), writes `text` as it is in one
// write, closes it; on Windows a character the ANSI code page lacks is
// written as its stand-in. Throws Failure on a failed open, a short write or
// a failed close, and on POSIX when a symbolic link bears the name: it is
// never followed ("Is a symbolic link, not a plain file").
void appendText(const std::string& path, const std::string& text);

}  // namespace platform
