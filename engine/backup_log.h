#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/program_starter.h"

namespace engine {

// The backup log in the program folder. One name for it everywhere, since a
// file system that distinguishes case would see two files otherwise.
inline constexpr const char* kLogFile = "VelMora.log";

std::string logPath(const std::string& programFolder);

// What a failure to write the log's lines says it was doing.
inline constexpr platform::Operation kWritingLog{"write to the log", "writing to the log"};

// `text` as a log line or the error stream shows it: nothing in it can end
// its line or act on a terminal. CR and LF are written as \r and \n, any
// other C0 control (NUL included) and DEL as \xHH (ESC as \x1B), the C1
// controls and the line and paragraph separators of UTF-8 as \uHHHH (NEL as
// \u0085, U+2028 as \u2028). Every other byte stays as it is, one that is
// not UTF-8 and the backslash included: a backslash cannot end a line or
// reach the terminal, and a name that holds one is shown as the user knows
// it. A name that holds the two characters \ and n reads then as one that
// holds LF would; the listing of the folder tells them apart.
std::string shownOnOneLine(const std::string& text);

// The source path and the description are shown as shownOnOneLine does, so
// every entry stays on one line.
// "<stamp> - <source path> - Backup Successfull"
std::string successLine(const std::string& stamp, const std::string& sourcePath);
// "<stamp> - <source path> - <description>"
std::string failureLine(const std::string& stamp, const std::string& sourcePath,
                        const std::string& description);

// The description a failure line gives `failure`. A failure of the line's
// own source path (`ofSourcePath`) gives the host's description alone; one of
// any other path names it, so the line never reads as if the source were at
// fault: "Permission denied (creating /mnt/backup/jobs/2001)".
std::string logDescription(const platform::Failure& failure, bool ofSourcePath);

// Appends `lines` (each already ended by CR LF) to the log, opening and
// closing it around them so they are in the file at once. Throws Failure,
// as one of writing to the log, when they cannot be written.
void appendToLog(const std::string& programFolder, const std::string& lines);

// Opens the log in the desktop's text editor and returns at once; first,
// unless a run is going, puts a killed run's journal into it
// (foldLogJournal). Throws Failure when the editor cannot be started.
void viewLog(const std::string& programFolder, platform::ProgramStarter& starter);

}  // namespace engine
