#include <gtest/gtest.h>
#include <windows.h>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

using test_support::readFile;
using test_support::TempDir;

namespace {

// The program holds names as UTF-8; the files hold them in the ANSI code
// page. The bytes are checked for the Western European page, Wine's default.
class AnsiCodePage : public testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
    }
    TempDir dir;
};

TEST_F(AnsiCodePage, SelectionFilesAreWrittenAndReadInIt) {
    platform::writeLinesAtomically(dir / "velmora.dat", {"C:\\Caf\xC3\xA9", "C:\\JOBS"});
    EXPECT_EQ(readFile(dir / "velmora.dat"), "C:\\Caf\xE9\r\nC:\\JOBS\r\n");
    EXPECT_EQ(platform::readLines(dir / "velmora.dat"), (std::vector<std::string>{"C:\\Caf\xC3\xA9", "C:\\JOBS"}));
}

TEST_F(AnsiCodePage, ANameItCannotHoldIsRefusedAndTheFileKept) {
    platform::writeLinesAtomically(dir / "velmora.dat", {"C:\\JOBS"});
    // "C:\東京": the page has neither character, and no best fit may stand in.
    EXPECT_THROW(platform::writeLinesAtomically(dir / "velmora.dat", {"C:\\\xE6\x9D\xB1\xE4\xBA\xAC"}),
                 platform::Failure);
    EXPECT_THROW(platform::writeLinesAtomically(dir / "velmora.dat", {"C:\\\xC5\x81\xC3\xB3" "d\xC5\xBA"}),
                 platform::Failure);  // "Łódź": "L" would be a best fit for "Ł"
    EXPECT_EQ(readFile(dir / "velmora.dat"), "C:\\JOBS\r\n");
}

TEST_F(AnsiCodePage, TellsWhichNamesASelectionFileCanHold) {
    EXPECT_TRUE(platform::textFileCanHold("C:\\Caf\xC3\xA9\\M\xC3\xBCller"));
    EXPECT_TRUE(platform::textFileCanHold(""));
    EXPECT_FALSE(platform::textFileCanHold("C:\\\xE6\x9D\xB1\xE4\xBA\xAC"));
    EXPECT_FALSE(platform::textFileCanHold("C:\\\xC5\x81\xC3\xB3" "d\xC5\xBA"));
}

TEST_F(AnsiCodePage, TheLogTakesSuchANameInItsNearestForm) {
    platform::appendText(dir / "VelMora.log", "C:\\\xE6\x9D\xB1 - Backup Successfull\r\n");
    EXPECT_EQ(readFile(dir / "VelMora.log"), "C:\\? - Backup Successfull\r\n");
}

}  // namespace
