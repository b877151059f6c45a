// The program's command line as a user or a timer meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <string_view>

#include "engine/backup_log.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/unattended/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using program_test::kProgramsUnderTest;
using program_test::Program;
using program_test::programName;
using test_support::ProgramResult;
using test_support::TempDir;
using test_support::writeFile;

// Whether `text` has the shape `shape`, in which '#' stands for one digit
// and '*' for one or more; every other character for itself. (<regex> draws
// warnings out of the compiler's own headers under the sanitizers.)
bool hasShape(std::string_view text, std::string_view shape) {
    // isdigit is undefined for a negative char, and a byte of UTF-8 text can be one, hence the
    // cast.
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t at = 0;
    for (const char wanted : shape) {
        if (wanted == '#' || wanted == '*') {
            // Both marks need at least one digit, so "1.2." fails "*.*.*" at the last mark, where
            // the text is used up. The end is tested before the index, here and below. As '*' then
            // takes every digit that follows, a '#' or '*' right after it could never match.
            if (at == text.size() || !digit(text[at])) return false;
            ++at;
            while (wanted == '*' && at < text.size() && digit(text[at])) ++at;
        } else {
            if (at == text.size() || text[at] != wanted) return false;
            ++at;
        }
    }
    // Text left over is a mismatch: the shape covers the whole text, not just its beginning.
    return at == text.size();
}

TEST_P(Program, BackupOfTheSavedSelectionWithoutADisplayExitsZero) {
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test_support::readFile(mirror() + "PLAN.DWG"), "plan");
}

TEST_P(Program, AReadOnlyEarlierCopyExitsOneWithItsFailureLine) {
    // The earlier copy differs from the source's "plan", so the drawing still has to be copied,
    // and the copy meets the read-only file. B.DWG has no such obstacle and makes up the one file
    // backed up.
    writeFile(mirror() + "PLAN.DWG", "earlier");
    test_support::makeReadOnly(mirror() + "PLAN.DWG");
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "2 Files Processed\n1 Files Backed Up\n1 Files NOT Backed Up\n");
    // Built without the time at its front, which the test cannot know; that part is checked by
    // shape.
    const std::string line = " - " + (work / "jobs/PLAN.DWG") + " - " + test_support::readOnlyDescription() +
                             " (copying to " + mirror() + "PLAN.DWG)\n";
    // The order matters: ends_with proves that the error text is at least as long as the line, so
    // the subtraction cannot wrap around. What precedes the line must be exactly the 16 characters
    // of a time such as "05-11-2030 09.07", so a second line of errors fails too.
    EXPECT_TRUE(result.err.ends_with(line) &&
                hasShape(std::string_view(result.err).substr(0, result.err.size() - line.size()), "##-##-#### ##.##"))
        << result.err;
}

TEST_P(Program, ASelectionFileThatCannotBeReadExitsTwoAndCopiesNothing) {
    const std::string selectionFile = platform::programFile(folder.path(), engine::kTargetFolderFile);
    fs::remove(test_support::hostPath(selectionFile));
    // A folder under the file's name cannot be read as a file even by root, whom permission bits
    // would not stop.
    fs::create_directory(test_support::hostPath(selectionFile));
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // The same failed read, made here in the test, gives the host's own wording to compare with.
    const std::string refusal = test_support::descriptionOf([&] { platform::readLines(selectionFile); });
    EXPECT_EQ(result.err, "drawing-backup: Cannot load the target folder from '" + selectionFile + "': " + refusal + "\n");
    // The fixture names the target but never creates it, so its existence would show that the run
    // had written something.
    EXPECT_FALSE(platform::pathExists(target));
}

TEST_P(Program, AProgramFolderHeldByAnotherRunExitsTwoAndCopiesNothing) {
    // Held in a local until the test ends, so that the program started below meets the lock.
    const std::optional<platform::FileLock> held = engine::lockProgramFolder(folder.path());
    ASSERT_TRUE(held);
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "drawing-backup: another backup run is going in the program folder " + folder.path() + "; this one backs up nothing\n");
    EXPECT_FALSE(platform::pathExists(target));
}

// The whole of a run as the user sees it: the drawings of the folder in any
// case, and nothing hidden or merely like a drawing; one log line each, in
// the host's path form, ended by CR LF. On Windows, where an 8.3 short name
// would let "*.dwg" match "c.dwgx", this is the run over drive-letter paths.
TEST_P(Program, BacksUpTheDrawingsAloneAndLogsThemInTheHostsForm) {
    writeFile(work / "jobs/site.dwg", "site");
    writeFile(work / "jobs/Part.DwG", "part");
    writeFile(work / "jobs/c.dwgx", "not a drawing");
    test_support::writeHiddenFile(source, "hidden.dwg", "hidden");
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The fixture's PLAN.DWG and B.DWG plus site.dwg and Part.DwG; the other two files are not
    // even counted as processed.
    EXPECT_EQ(result.out, "4 Files Processed\n4 Files Backed Up\n0 Files NOT Backed Up\n");

    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(test_support::hostPath(mirror()))) {
        copied.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. Sorted by bytes, capitals come first:
    // "PLAN.DWG" precedes "Part.DwG" because 'L' is less than 'a'.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"B.DWG", "PLAN.DWG", "Part.DwG", "site.dwg"}));
    EXPECT_EQ(test_support::readFile(mirror() + "Part.DwG"), "part");

    const std::string log = test_support::readFile(engine::logPath(folder.path()));
    const std::vector<std::string> lines = platform::splitLines(log);
    ASSERT_EQ(lines.size(), 4u) << log;
    std::string crLfLines;
    // Joined again with CR LF, the lines equal the log only if each of them, the last included,
    // ended that way.
    for (const std::string& line : lines) crLfLines += line + "\r\n";
    EXPECT_EQ(log, crLfLines) << "every line ends in CR LF";
    for (const char* name : {"B.DWG", "PLAN.DWG", "Part.DwG", "site.dwg"}) {
        const std::string entry = " - " + (work / (std::string("jobs/") + name)) + " - Backup Successfull";
        // Counted wherever it stands, so the order of the copies is left open, and compared by its
        // end, which leaves out the time. Four lines and four different endings found once each
        // leave no room for a stray or doubled entry.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(entry); }), 1)
            << entry;
    }
}

TEST_P(Program, HelpVersionAndAWrongArgument) {
    const ProgramResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // With position 0, rfind looks only at the start of the text, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("Usage: drawing-backup", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--all-file-types"), std::string::npos);
    const ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(hasShape(version.out, "drawing-backup (Brisquel Drawing Backup) *.*.*\n"))
        << version.out;
    // The valid --backup comes first, so the missing target below shows that the arguments are all
    // checked before any copying begins.
    const ProgramResult wrong = run({"--backup", "--everything"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "drawing-backup: unknown or repeated argument: --everything\nTry 'drawing-backup --help'.\n");
    EXPECT_FALSE(platform::pathExists(target));
}

// Runs each test above once per program in the list. programName turns "drawing-backup" into
// "drawing_backup", since test names take only letters, digits and underscores; two programs with
// the same file name would clash.
INSTANTIATE_TEST_SUITE_P(Programs, Program, kProgramsUnderTest, programName);

}  // namespace
