#include "engine/backup_log.h"

#include <optional>

#include "engine/log_journal.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/desktop_programs.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

// What a terminal, an editor or a line splitter could take for a line end or
// a command of its own: C0 controls (NUL included) and DEL, and in UTF-8 the
// C1 controls (NEL among them) and the line and paragraph separators.
// Written raw, a crafted name could end its line and forge another one.
// Bytes that are not UTF-8 stay as they are: paths are bytes.
std::size_t escapedLength(const unsigned char* at, std::size_t left) {
    if (at[0] < 0x20 || at[0] == 0x7F) return 1;
    if (left >= 2 && at[0] == 0xC2 && at[1] >= 0x80 && at[1] <= 0x9F) return 2;
    if (left >= 3 && at[0] == 0xE2 && at[1] == 0x80 && (at[2] == 0xA8 || at[2] == 0xA9)) return 3;
    return 0;
}

// The code point of a UTF-8 sequence of two or three bytes.
unsigned codePoint(const unsigned char* at, std::size_t length) {
    return length == 2 ? (at[0] & 0x1Fu) << 6 | (at[1] & 0x3Fu)
                       : (at[0] & 0x0Fu) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu);
}

void appendHex(std::string& line, unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) line += kDigits[(value >> shift) & 0xF];
}

// CR and LF as \r and \n, any other control byte as \xHH, a character of
// two or three bytes as \uHHHH.
void appendEscape(std::string& line, const unsigned char* at, std::size_t length) {
    if (at[0] == '\r') {
        line += "\\r";
    } else if (at[0] == '\n') {
        line += "\\n";
    } else if (length == 1) {
        line += "\\x";
        appendHex(line, at[0], 2);
    } else {
        line += "\\u";
        appendHex(line, codePoint(at, length), 4);
    }
}

void appendOnOneLine(std::string& line, const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = escapedLength(bytes + i, text.size() - i);
        if (length == 0) {
            ++i;
            continue;
        }
        line.append(text, plainFrom, i - plainFrom);
        appendEscape(line, bytes + i, length);
        i += length;
        plainFrom = i;
    }
    line.append(text, plainFrom);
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

std::string shownOnOneLine(const std::string& text) {
    std::string shown;
    appendOnOneLine(shown, text);
    return shown;
}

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
    // The lines a killed run left in its journal belong in the log the user
    // is about to read. A run going holds the lock, and its journal is its
    // own to end.
    if (platform::pathExists(logJournalPath(programFolder))) {
        try {
            if (const std::optional<platform::FileLock> lock = lockProgramFolder(programFolder)) {
                foldLogJournal(programFolder);
            }
        } catch (const platform::Failure&) {
            // The log is shown as it stands; the next run folds the journal.
        }
    }
    starter.start(platform::textEditorCommand(logPath(programFolder)));
}

}  // namespace engine
