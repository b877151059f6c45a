#include "engine/log_journal.h"

#include <string_view>
#include <vector>

#include "engine/backup_log.h"
#include "engine/ordered_log.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The lines of `text` ended by CR LF; what follows the last line end, a
// line whose write was cut short, is left out.
std::vector<std::string> endedLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t end; (end = text.find(kLineEnd)) != std::string_view::npos;) {
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + kLineEnd.size());
    }
    return lines;
}

// The last line of `log` ended by CR LF, or empty.
std::string_view lastEndedLine(std::string_view log) {
    const std::size_t end = log.rfind(kLineEnd);
    if (end == std::string_view::npos) return {};
    const std::size_t before = log.rfind(kLineEnd, end == 0 ? 0 : end - 1);
    const std::size_t start = before == std::string_view::npos || before >= end ? 0 : before + kLineEnd.size();
    return log.substr(start, end - start);
}

}  // namespace

std::string logJournalPath(const std::string& programFolder) {
    return platform::programFile(programFolder, kLogJournalFile);
}

void appendToLogJournal(const std::string& programFolder, const std::string& entries) {
    try {
        platform::appendText(logJournalPath(programFolder), entries);
    } catch (const platform::Failure& failure) {
        throw failure.withOperation(kWritingLog);
    }
}

void removeLogJournal(const std::string& programFolder) { platform::deleteFile(logJournalPath(programFolder)); }

void foldLogJournal(const std::string& programFolder) {
    const std::string journal = logJournalPath(programFolder);
    if (!platform::pathExists(journal)) return;
    try {
        const std::vector<std::string> lines = OrderedLog::linesInOrder(endedLines(platform::readText(journal)));
        const std::string log = logPath(programFolder);
        const std::string written = platform::pathExists(log) ? platform::readText(log) : std::string();
        // The log holds the run's lines up to some place in their order,
        // and its last line, when it is one of the run's, says where.
        const std::string_view last = lastEndedLine(written);
        std::size_t next = 0;
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (lines[i] == last) {
                next = i + 1;
                break;
            }
        }
        std::string missing;
        if (!written.empty() && !std::string_view(written).ends_with(kLineEnd)) missing = kLineEnd;
        for (std::size_t i = next; i < lines.size(); ++i) {
            missing += lines[i];
            missing += kLineEnd;
        }
        if (!missing.empty()) appendToLog(programFolder, missing);
        platform::deleteFile(journal);
    } catch (const platform::Failure& failure) {
        throw failure.withOperation(kWritingLog);
    }
}

}  // namespace engine
