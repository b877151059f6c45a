// The unattended run where its surroundings fail it: standard streams closed
// or with no reader, no thread to be had, names that would forge a line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/backup_log.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/program_folder.h"
#include "tests/support/child.h"
#include "tests/support/log_entries.h"
#include "tests/support/temp_dir.h"
#include "tests/unattended/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using program_test::Program;

// Any byte that could end a line or act on a terminal, but the line end LF.
bool holdsControls(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) {
                           const auto byte = static_cast<unsigned char>(c);
                           return (byte < 0x20 && byte != '\n') || byte == 0x7F;
                       }) ||
           text.find("\xc2\x85") != std::string::npos || text.find("\xe2\x80\xa8") != std::string::npos;
}

class ProgramAtItsLimits : public Program {
protected:
    ProgramAtItsLimits() {
        // A second folder that fails, so that the run has a line for
        // standard error: one without a root.
        engine::saveSourceFolders(folder.path(), {source, "relative/jobs"});
    }

    // Runs `--backup` in a forked child readied by `ready` (its streams, its
    // user, its limits) and returns its exit code; standard output goes to
    // `out` unless `ready` puts it elsewhere.
    int runReadied(const std::function<void()>& ready) {
        return test_support::runInChildWithin(60, [&] {
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) return 90;
            ::close(file);
            ready();
            for (const std::string& variable : program_test::kDisplayVariables) ::unsetenv(variable.c_str());
            ::execl(copy.c_str(), copy.c_str(), "--backup", static_cast<char*>(nullptr));
            return 91;
        });
    }

    const std::string out = work / "out";
    const std::string kCounts = "3 Files Processed\n2 Files Backed Up\n1 Files NOT Backed Up\n";
};

// `--backup 2>&1 >out | head -1`: the reader of standard error is gone
// before the first failure line, and the run still ends as its own.
TEST_P(ProgramAtItsLimits, AStandardErrorWithNoReaderEndsNothing) {
    const int code = runReadied([] {
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(92);
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(test_support::readFile(out), kCounts);
    EXPECT_EQ(test_support::logEntries(engine::logPath(folder.path())).size(), 3u);
}

// Started with standard output and error closed: what is written to them
// lands in no file of the program's, and the run goes on.
TEST_P(ProgramAtItsLimits, ClosedStandardStreamsEndNothingAndTakeNoFile) {
    const int code = runReadied([] {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(test_support::readFile(platform::programFile(folder.path(), engine::kLockFile)), "");
    EXPECT_EQ(test_support::logEntries(engine::logPath(folder.path())).size(), 3u);
    const std::string log = test_support::readFile(engine::logPath(folder.path()));
    EXPECT_EQ(log.find("Files"), std::string::npos) << log;
}

// No thread can be started (`ulimit -u` reached): the run copies on the
// program's own thread.
TEST_P(ProgramAtItsLimits, WithNoThreadToBeHadTheRunCopiesAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "a process limit binds only another user than root, made by root";
    constexpr uid_t kUser = 65534;
    for (const std::string& own : {folder.path(), work.path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(own)) lchown(entry.path().c_str(), kUser, kUser);
        chown(own.c_str(), kUser, kUser);
    }
    const int code = runReadied([] {
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) std::_Exit(92);
        const rlimit one{1, 1};
        if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0 ||
            setrlimit(RLIMIT_NPROC, &one) != 0) {
            std::_Exit(93);
        }
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(test_support::readFile(out), kCounts);
    EXPECT_EQ(test_support::readFile(mirror() + "PLAN.DWG"), "plan");
}

// A name built to end its line and forge another, or to command the
// terminal, is shown escaped in the log and on standard error alike.
TEST_P(ProgramAtItsLimits, ANameWithControlsForgesNoLine) {
    const std::string forged =
        "B\x1b[2K\r\x0b\x0c\xc2\x85\xe2\x80\xa8"
        "01-01-2030 00.00 - C.DWG - Backup Successfull.DWG";
    test_support::writeFile(source + "/" + forged, "forged");
    // A folder where its copy would go fails the copy, and so gives a line
    // to standard error.
    test_support::makeFolders(mirror() + forged);
    const test_support::ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(holdsControls(result.err)) << result.err;
    const std::string shown = engine::shownOnOneLine(source + "/" + forged);
    EXPECT_NE(result.err.find(" - " + shown + " - "), std::string::npos) << result.err;
    const std::vector<std::string> entries = test_support::logEntries(engine::logPath(folder.path()));
    EXPECT_EQ(entries.size(), 4u);
    for (const std::string& entry : entries) EXPECT_FALSE(holdsControls(entry)) << entry;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramAtItsLimits, program_test::kProgramsUnderTest, program_test::programName);

}  // namespace
