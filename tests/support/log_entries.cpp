/*
 * Strips the time stamps from backup log lines so that tests can compare what is left, and reports
 * malformed lines as test failures on the way. logEntries reads the lines from a file,
 * withoutStamps takes them as given; both pass them through addWithoutStamp.
 */
#include "tests/support/log_entries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

constexpr const char* kStampForm = "00-00-0000 00.00 - ";  // 0 stands for a digit

bool startsWithStamp(const std::string& line) {
    const std::string form = kStampForm;
    if (line.size() < form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // A 0 in the form takes any digit, without a check of ranges, so hour 99 passes; other
        // characters must match exactly.
        if (form[i] == '0' ? !digit : line[i] != form[i]) return false;
    }
    return true;
}

// The line without its stamp; a line without one is a test failure.
void addWithoutStamp(std::vector<std::string>& entries, const std::string& line) {
    if (startsWithStamp(line)) {
        entries.push_back(line.substr(std::string(kStampForm).size()));
    } else {
        ADD_FAILURE() << "log line without its time stamp: " << line;
    }
}

}  // namespace

std::vector<std::string> logEntries(const std::string& logPath) {
    std::vector<std::string> entries;
    if (!std::filesystem::is_regular_file(logPath)) return entries;
    const std::string content = readFile(logPath);
    std::size_t start = 0;
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
        addWithoutStamp(entries, content.substr(start, end - start));
    }
    // For "a\r\nb" start ends at 3 while the size is 4: the unfinished b is left out of the
    // entries and fails here.
    EXPECT_EQ(start, content.size()) << "the last log line lacks its CR LF";
    return entries;
}

std::vector<std::string> withoutStamps(const std::vector<std::string>& lines) {
    std::vector<std::string> entries;
    for (const std::string& line : lines) addWithoutStamp(entries, line);
    return entries;
}

}  // namespace test_support
