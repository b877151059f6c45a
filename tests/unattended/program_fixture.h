#pragma once

// Each program under test is copied into a folder of its own, which is then
// its program folder, with a saved selection of two drawings, and run with
// no display at all.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/selection.h"
#include "platform/path_rules.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace program_test {

inline std::vector<std::string> programsUnderTest() {
    std::vector<std::string> programs;
    std::stringstream list(PROGRAMS_UNDER_TEST);
    for (std::string program; std::getline(list, program, ':');) programs.push_back(program);
    return programs;
}

inline const auto kProgramsUnderTest = testing::ValuesIn(programsUnderTest());

inline std::string programName(const testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// The variables that would give the program a display.
inline const std::vector<std::string> kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

class Program : public testing::TestWithParam<std::string> {
protected:
    Program() {
        std::filesystem::copy_file(test_support::hostPath(GetParam()), test_support::hostPath(copy));
        test_support::writeFile(work / "jobs/PLAN.DWG", "plan");
        test_support::writeFile(work / "jobs/B.DWG", "b");
        engine::saveTargetFolder(folder.path(), target);
        engine::saveSourceFolders(folder.path(), {source});
    }

    test_support::ProgramResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), copy);
        return test_support::runProgram(arguments, kDisplayVariables);
    }

    std::string mirror() const { return platform::destinationFolder(platform::hostStyle(), target, source); }

    test_support::TempDir folder;
    test_support::TempDir work;
    const std::string copy = folder / std::filesystem::path(GetParam()).filename().string();
    const std::string source = work / "jobs";
    const std::string target = work / "target";
};

}  // namespace program_test
