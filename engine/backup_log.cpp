#include "engine/backup_log.h"

#include "engine/selection.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

// A name may hold a CR or LF (Linux allows both); written raw it would split
// its line in two, the second without a stamp. They are shown as \r and \n.
void appendVisibly(std::string& line, const std::string& text) {
    for (const char c : text) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
}

// "<stamp> - <source path> - <outcome>", built with one allocation: the run
// writes one per file.
std::string logLine(const std::string& stamp, const std::string& sourcePath, const std::string& outcome) {
    std::string line;
    line.reserve(stamp.size() + sourcePath.size() + outcome.size() + 6);
    line += stamp;
    line += " - ";
    if (sourcePath.find_first_of("\r\n") == std::string::npos) {
        line += sourcePath;
    } else {
        appendVisibly(line, sourcePath);
    }
    line += " - ";
    line += outcome;
    return line;
}

}  // namespace

std::string logPath(const std::string& programFolder) { return platform::programFile(programFolder, kLogFile); }

std::string successLine(const std::string& stamp, const std::string& sourcePath) {
    return logLine(stamp, sourcePath, "Backup Successfull");
}

std::string failureLine(const std::string& stamp, const std::string& sourcePath,
                        const std::string& description) {
    return logLine(stamp, sourcePath, description);
}

void appendToLog(const std::string& programFolder, const std::string& lines) {
    platform::appendText(logPath(programFolder), lines);
}

void viewLog(const std::string& programFolder, platform::ProgramStarter& starter) {
    starter.start({"xdg-open", logPath(programFolder)});
}

}  // namespace engine
