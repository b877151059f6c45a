#pragma once

#include <string>
#include <vector>

namespace test_support {

// The lines of the backup log at `logPath` without their time stamps
// ("<source path> - <outcome>"), in file order. Lines are split at CR LF
// only, so a name holding a lone CR or LF stays in its line. Each line's
// stamp form and the final CR LF are checked as test failures. A missing log
// holds nothing.
std::vector<std::string> logEntries(const std::string& logPath);

// The same of log lines as the observer was told them: without their
// stamps, which may differ between two runs a minute apart.
std::vector<std::string> withoutStamps(const std::vector<std::string>& lines);

}  // namespace test_support
