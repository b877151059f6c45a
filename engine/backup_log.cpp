#include "engine/backup_log.h"

#include "engine/selection.h"
#include "platform/desktop_programs.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

constexpr platform::Operation kWritingLog{"write to the log", "writing to the log"};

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

void appendOnOneLine(std::string& line, const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) {
        line += text;
    } else {
        appendVisibly(line, text);
    }
}

// "<stamp> - <source path> - <outcome>", built with one allocation: the run
// writes one per file. The outcome may name a path of its own.
std::string logLine(const std::string& stamp, const std::string& sourcePath, const std::string& outcome) {
    std::string line;
    line.reserve(stamp.size() + sourcePath.size() + outcome.size() + 6);
    line += stamp;
    line += " - ";
    appendOnOneLine(line, sourcePath);
    line += " - ";
    appendOnOneLine(line, outcome);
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

std::string logDescription(const platform::Failure& failure, bool ofSourcePath) {
    if (ofSourcePath || failure.path().empty()) return failure.description();
    return failure.description() + " (" + failure.operation().activity + " " + failure.path() + ")";
}

void appendToLog(const std::string& programFolder, const std::string& lines) {
    try {
        platform::appendText(logPath(programFolder), lines);
    } catch (const platform::Failure& failure) {
        throw failure.withOperation(kWritingLog);
    }
}

void viewLog(const std::string& programFolder, platform::ProgramStarter& starter) {
    starter.start(platform::textEditorCommand(logPath(programFolder)));
}

}  // namespace engine
