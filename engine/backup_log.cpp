#include "engine/backup_log.h"

#include "engine/selection.h"
#include "platform/text_file.h"

namespace engine {

namespace {

// "<stamp> - <source path> - <outcome>", built with one allocation: the run
// writes one per file.
std::string logLine(const std::string& stamp, const std::string& sourcePath, const std::string& outcome) {
    std::string line;
    line.reserve(stamp.size() + sourcePath.size() + outcome.size() + 6);
    line += stamp;
    line += " - ";
    line += sourcePath;
    line += " - ";
    line += outcome;
    return line;
}

}  // namespace

std::string logPath(const std::string& programFolder) { return programFile(programFolder, kLogFile); }

std::string successLine(const std::string& stamp, const std::string& sourcePath) {
    return logLine(stamp, sourcePath, "Backup Successfull");
}

std::string failureLine(const std::string& stamp, const std::string& sourcePath,
                        const std::string& description) {
    return logLine(stamp, sourcePath, description);
}

void appendToLog(const std::string& programFolder, const std::string& line) {
    platform::appendLine(logPath(programFolder), line);
}

void viewLog(const std::string& programFolder, platform::ProgramStarter& starter) {
    starter.start({"xdg-open", logPath(programFolder)});
}

}  // namespace engine
