// The unattended run as a timer, cron or a person at a terminal meets it:
// with the window open, stopped by a signal midway, watched on a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/backup_log.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "tests/support/child.h"
#include "tests/support/log_entries.h"
#include "tests/support/temp_dir.h"
#include "tests/unattended/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using program_test::Program;

// Long enough for anything awaited here; reached only when it never comes.
constexpr auto kPatience = 60s;

// Starts `program` with `arguments`, standard output and error into files,
// no display but `display` (none when empty), and returns its process id.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& out,
                   const std::string& err, const char* display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFile < 0 || errFile < 0 || dup2(outFile, STDOUT_FILENO) < 0 || dup2(errFile, STDERR_FILENO) < 0) _exit(90);
    for (const std::string& variable : program_test::kDisplayVariables) unsetenv(variable.c_str());
    if (display != nullptr) setenv("QT_QPA_PLATFORM", display, 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(91);
}

// Waits until `done` holds, or the patience runs out; says which.
template <class Condition>
bool waitFor(Condition done) {
    for (const auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::size_t filesIn(const std::string& folder) {
    if (!platform::pathExists(folder)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The window program, when it is built.
std::string windowProgram() {
    for (const std::string& program : program_test::programsUnderTest()) {
        if (fs::path(program).filename() == "drawing-backup") return program;
    }
    return {};
}

using TimedRun = Program;

// The timer fires while the window is open and idle in the same program
// folder: the timed run goes ahead, and the window is still there to end
// as a logout ends it.
TEST_P(TimedRun, GoesAheadWhileTheWindowIsOpen) {
    const std::string window = windowProgram();
    if (window.empty()) GTEST_SKIP() << "the window program is not built";
    const std::string windowCopy = folder / "window-program";
    fs::copy_file(window, windowCopy);
    // The window makes the missing folder-list file as it starts: then it is
    // up, and would hold the program folder if it held it for its life.
    const std::string folderList = platform::programFile(folder.path(), engine::kFolderListFile);
    fs::remove(folderList);
    const pid_t shown = startProgram(windowCopy, {}, work / "window-out", work / "window-err", "offscreen");
    ASSERT_TRUE(waitFor([&] { return platform::pathExists(folderList); })) << test_support::readFile(work / "window-err");
    engine::saveSourceFolders(folder.path(), {source});

    const test_support::ProgramResult result = run({"--backup"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_EQ(test_support::readFile(mirror() + "PLAN.DWG"), "plan");
    kill(shown, SIGTERM);
    EXPECT_EQ(test_support::exitCodeOf(shown), 0) << "the window ends as by Cancel";
}

// A run of many files stopped by a signal midway: the copies under way end
// whole, every copy made has its line in the log, standard error says how
// far the run got, and the status tells the signal.
class StoppedRun : public Program {
protected:
    static constexpr int kFolders = 4;
    static constexpr int kFilesEach = 2500;

    StoppedRun() {
        std::vector<std::string> sources;
        for (int f = 0; f < kFolders; ++f) {
            const std::string source = work / ("many/" + std::to_string(f));
            fs::create_directories(source);
            for (int i = 0; i < kFilesEach; ++i) {
                test_support::writeFile(source + "/D" + std::to_string(i) + ".DWG", source + " " + std::to_string(i));
            }
            sources.push_back(source);
        }
        engine::saveSourceFolders(folder.path(), sources);
        sources_ = sources;
    }

    std::vector<std::string> sources_;
};

TEST_P(StoppedRun, BySigtermOrSigintEndsWithEveryCopyWholeAndLogged) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(target);
        fs::remove(engine::logPath(folder.path()));
        const std::string firstMirror = platform::destinationFolder(platform::hostStyle(), target, sources_[0]);
        // One drawing kept being saved until the signal is sent: a run
        // copies no drawing under way, so it cannot end before the signal
        // however fast the rest is copied.
        std::atomic<bool> signalled = false;
        std::thread saving([&, held = sources_.back() + "/D0.DWG"] {
            while (!signalled) {
                utimensat(AT_FDCWD, held.c_str(), nullptr, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const pid_t running = startProgram(copy, {"--backup"}, work / "out", work / "err", nullptr);
        const bool started = waitFor([&] { return filesIn(firstMirror) >= 100; });
        kill(running, signal);
        signalled = true;
        saving.join();
        ASSERT_TRUE(started);
        EXPECT_EQ(test_support::exitCodeOf(running), 128 + signal);

        std::size_t copies = 0;
        for (const std::string& source : sources_) {
            const std::string mirror = platform::destinationFolder(platform::hostStyle(), target, source);
            if (!platform::pathExists(mirror)) continue;
            for (const auto& entry : fs::directory_iterator(mirror)) {
                ++copies;
                const std::string name = entry.path().filename().string();
                EXPECT_EQ(test_support::readFile(entry.path().string()), test_support::readFile(source + "/" + name))
                    << entry.path();
            }
        }
        const std::vector<std::string> lines = test_support::logEntries(engine::logPath(folder.path()));
        EXPECT_EQ(lines.size(), copies);
        for (const std::string& line : lines) EXPECT_TRUE(line.ends_with(" - Backup Successfull")) << line;
        EXPECT_LT(copies, static_cast<std::size_t>(kFolders * kFilesEach)) << "the run was stopped before its end";
        EXPECT_EQ(test_support::readFile(work / "out"), "");
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        EXPECT_EQ(test_support::readFile(work / "err"),
                  "drawing-backup: stopped by " + name + " after " + std::to_string(copies) +
                      " files processed, each backed up whole or not at all and logged; the rest of the selection "
                      "was not backed up.\n");
    }
}

// Watched on a terminal, the run shows its progress on one row of standard
// error, rewritten in place and cleared at the end; the counts go to
// standard output as ever. (Without a terminal nothing of it is written:
// Program.BackupOfTheSavedSelectionWithoutADisplayExitsZero.)
TEST_P(TimedRun, OnATerminalShowsItsProgressInPlace) {
    const std::string out = work / "out";
    int terminal = -1;
    const pid_t running = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(running, 0);
    if (running == 0) {
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFile < 0 || dup2(outFile, STDOUT_FILENO) < 0) _exit(90);
        for (const std::string& variable : program_test::kDisplayVariables) unsetenv(variable.c_str());
        execl(copy.c_str(), copy.c_str(), "--backup", static_cast<char*>(nullptr));
        _exit(91);
    }
    std::string shown;
    char buffer[4096];
    // The terminal ends (EIO) once the program has closed its side.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    EXPECT_EQ(test_support::exitCodeOf(running), 0);
    EXPECT_NE(shown.find("\r\x1b[K0 files done; Backing Up :  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\x1b[K1 files done; Backing Up :  "), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    EXPECT_EQ(test_support::readFile(out), "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, TimedRun, program_test::kProgramsUnderTest, program_test::programName);
INSTANTIATE_TEST_SUITE_P(Programs, StoppedRun, program_test::kProgramsUnderTest, program_test::programName);

}  // namespace
