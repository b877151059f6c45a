#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/program_starter.h"

namespace engine {

// The backup log in the program folder. One name for it everywhere, since a
// file system that distinguishes case would see two files otherwise.
inline constexpr const char* kLogFile = "VelMora.log";

std::string logPath(const std::string& programFolder);

// A CR or LF in the source path or the description is written as \r or \n,
// so every entry stays on one line.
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

// Opens the log in the desktop's text editor and returns at once.
// Throws Failure when the editor cannot be started.
void viewLog(const std::string& programFolder, platform::ProgramStarter& starter);

}  // namespace engine
