// The program's command line as a user or a timer meets it: each program is
// copied into a folder of its own, which is then its program folder, and run
// with no display at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cctype>
#include <regex>
#include <sstream>

#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/program_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::TempDir;
using test_support::writeFile;

std::vector<std::string> programsUnderTest() {
    std::vector<std::string> programs;
    std::stringstream list(PROGRAMS_UNDER_TEST);
    for (std::string program; std::getline(list, program, ':');) programs.push_back(program);
    return programs;
}

class Program : public testing::TestWithParam<std::string> {
protected:
    Program() {
        fs::copy_file(GetParam(), copy);
        writeFile(source + "/PLAN.DWG", "plan");
        writeFile(source + "/B.DWG", "b");
        engine::saveTargetFolder(folder.path(), target);
        engine::saveSourceFolders(folder.path(), {source});
    }

    ProgramResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), copy);
        return test_support::runProgram(arguments, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    }

    std::string mirror() const { return target + source + "/"; }

    TempDir folder;
    TempDir work;
    const std::string copy = folder / fs::path(GetParam()).filename().string();
    const std::string source = work / "jobs";
    const std::string target = work / "target";
};

TEST_P(Program, BackupOfTheSavedSelectionWithoutADisplayExitsZero) {
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test_support::readFile(mirror() + "PLAN.DWG"), "plan");
}

TEST_P(Program, AReadOnlyEarlierCopyExitsOneWithItsFailureLine) {
    writeFile(mirror() + "PLAN.DWG", "earlier");
    ASSERT_EQ(chmod((mirror() + "PLAN.DWG").c_str(), 0444), 0);
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "2 Files Processed\n1 Files Backed Up\n1 Files NOT Backed Up\n");
    EXPECT_TRUE(std::regex_match(result.err, std::regex(R"(\d\d-\d\d-\d{4} \d\d\.\d\d - )" + source +
                                                        R"(/PLAN\.DWG - Permission denied \(copying to )" + mirror() +
                                                        R"(PLAN\.DWG\)\n)")))
        << result.err;
}

TEST_P(Program, ASelectionFileThatCannotBeReadExitsTwoAndCopiesNothing) {
    const std::string selectionFile = platform::programFile(folder.path(), engine::kTargetFolderFile);
    fs::remove(selectionFile);
    fs::create_directory(selectionFile);
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "drawing-backup: Cannot load the target folder from " + selectionFile + ": Is a directory\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST_P(Program, AProgramFolderHeldByAnotherRunExitsTwoAndCopiesNothing) {
    const std::optional<platform::FileLock> held = engine::lockProgramFolder(folder.path());
    ASSERT_TRUE(held);
    const ProgramResult result = run({"--backup"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "drawing-backup: another run of the program holds its folder: " + folder.path() + "\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST_P(Program, HelpVersionAndAWrongArgument) {
    const ProgramResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: drawing-backup", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--all-file-types"), std::string::npos);
    const ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex(R"(drawing-backup \(Brisquel Drawing Backup\) \d+\.\d+\.\d+\n)")))
        << version.out;
    const ProgramResult wrong = run({"--backup", "--everything"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "drawing-backup: unknown or repeated argument: --everything\nTry 'drawing-backup --help'.\n");
    EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Programs, Program, testing::ValuesIn(programsUnderTest()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).filename().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
