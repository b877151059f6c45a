/*
 * These tests treat paths as plain strings: nearly every call is told its PathStyle, so Windows
 * and POSIX rules are both checked on one host and no file is made. The functions build on each
 * other: destinationFolder puts a source folder below a target root, folderChain splits such a
 * destination into the folders on the way to it, and mirroredFolder finds the source folder that
 * matches each of them. The remaining tests fix the smaller rules for roots, separators, letter
 * case, floppy drives and name patterns.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"

using platform::PathStyle;

namespace {

struct MirrorCase {
    PathStyle style;
    const char* target;
    const char* source;
    const char* destination;
};

class DestinationFolder : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(DestinationFolder, MirrorsTheSourceBelowTheTargetRoot) {
    const MirrorCase& c = GetParam();
    EXPECT_EQ(platform::destinationFolder(c.style, c.target, c.source), c.destination);
}

INSTANTIATE_TEST_SUITE_P(
    BothStyles, DestinationFolder,
    ::testing::Values(MirrorCase{PathStyle::Windows, "D:\\BACKUP", "C:\\JOBS\\2001", "D:\\BACKUP\\JOBS\\2001\\"},
                      MirrorCase{PathStyle::Windows, "D:\\BACKUP\\", "C:\\JOBS\\2001\\", "D:\\BACKUP\\JOBS\\2001\\"},
                      MirrorCase{PathStyle::Windows, "D:\\BACKUP", "C:\\", "D:\\BACKUP\\"},
                      MirrorCase{PathStyle::Windows, "D:\\", "C:\\", "D:\\"},
                      MirrorCase{PathStyle::Posix, "/backup", "/jobs/2001", "/backup/jobs/2001/"},
                      MirrorCase{PathStyle::Posix, "/backup/", "/jobs/2001/", "/backup/jobs/2001/"},
                      MirrorCase{PathStyle::Posix, "/backup", "/", "/backup/"},
                      // An empty target mirrors every folder onto itself; the copy refuses that.
                      MirrorCase{PathStyle::Posix, "", "/jobs", "/jobs/"}));

struct RefusedCase {
    PathStyle style;
    // A std::string can hold a zero byte. As a C string the last case below would end at "/jo", an
    // ordinary rooted path, and would no longer test anything.
    std::string source;
};

class RefusedMirror : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMirror, IsAFailureNotAFolderOutsideTheTarget) {
    const RefusedCase& c = GetParam();
    try {
        // The target is a valid root for the style, so a refusal can only be due to the source.
        platform::destinationFolder(c.style, c.style == PathStyle::Windows ? "D:\\BACKUP" : "/backup", c.source);
        FAIL() << "mirrored " << c.source;
    } catch (const platform::Failure& failure) {
        EXPECT_FALSE(failure.description().empty());
        EXPECT_EQ(failure.path(), c.source);
    }
}

// The sources fail for having no full root ("C:" lacks the separator), for a "." or ".." part, or
// for a zero byte. Mirrored as it stands, C:\JOBS\..\..\WINDOWS would give
// D:\BACKUP\JOBS\..\..\WINDOWS, which is D:\WINDOWS and outside the target. The case with forward
// slashes shows that Windows paths are split at both separators.
INSTANTIATE_TEST_SUITE_P(BothStyles, RefusedMirror,
                         ::testing::Values(RefusedCase{PathStyle::Windows, ""}, RefusedCase{PathStyle::Windows, "C:"},
                                           RefusedCase{PathStyle::Windows, "JOBS\\2001"},
                                           RefusedCase{PathStyle::Windows, "C:\\JOBS\\..\\..\\WINDOWS"},
                                           RefusedCase{PathStyle::Windows, "C:\\a/../../../WINDOWS"},
                                           RefusedCase{PathStyle::Posix, ""}, RefusedCase{PathStyle::Posix, "jobs"},
                                           RefusedCase{PathStyle::Posix, "/jobs/../../etc"},
                                           RefusedCase{PathStyle::Posix, "/jobs/./x"},
                                           RefusedCase{PathStyle::Posix, std::string("/jo\0bs", 6)}));

TEST(FolderChain, TestsEveryFolderButTheDriveAndTheTrailingForm) {
    // Parents come before their children. The last folder appears twice, first without and then
    // with its trailing separator, so three folders give four entries.
    EXPECT_EQ(platform::folderChain(PathStyle::Windows, "D:\\BACKUP\\JOBS\\2001\\"),
              (std::vector<std::string>{"D:\\BACKUP", "D:\\BACKUP\\JOBS", "D:\\BACKUP\\JOBS\\2001",
                                        "D:\\BACKUP\\JOBS\\2001\\"}));
    EXPECT_EQ(platform::folderChain(PathStyle::Posix, "/backup/jobs/2001/"),
              (std::vector<std::string>{"/backup", "/backup/jobs", "/backup/jobs/2001", "/backup/jobs/2001/"}));
    // A bare root has no folder below it, but the chain still holds the root itself and is not
    // empty.
    EXPECT_EQ(platform::folderChain(PathStyle::Posix, "/"), (std::vector<std::string>{"/"}));
}

// Each folder on the way to a destination, and the source folder whose bits
// it takes: none for the target root and above.
TEST(MirroredFolder, IsTheSourceFolderAtTheSameDepthBelowTheTargetRoot) {
    struct Case {
        PathStyle style;
        const char* destination;
        const char* source;
        // One entry for each folder of the destination's chain, in the same order; an empty string
        // means that no source folder matches.
        std::vector<std::string> mirrored;
    };
    for (const Case& c : {
             Case{PathStyle::Windows, "D:\\BACKUP\\JOBS\\2001\\", "C:\\JOBS\\2001",
                  {"", "C:\\JOBS", "C:\\JOBS\\2001", "C:\\JOBS\\2001\\"}},
             Case{PathStyle::Windows, "D:\\BACKUP\\", "C:\\", {"", ""}},
             Case{PathStyle::Posix, "/backup/jobs/2001/", "/jobs/2001/",
                  {"", "/jobs", "/jobs/2001", "/jobs/2001/"}},
             Case{PathStyle::Posix, "/jobs/2001/", "/jobs/2001", {"/jobs", "/jobs/2001", "/jobs/2001/"}},
             Case{PathStyle::Posix, "/backup/", "/", {"", ""}},
             Case{PathStyle::Posix, "/backup/", "", {"", ""}},
         }) {
        SCOPED_TRACE(c.destination);
        std::vector<std::string> mirrored;
        for (const std::string& folder : platform::folderChain(c.style, c.destination)) {
            // The target root is not passed, so the depth of the source has to tell where it ends.
            // C:\JOBS\2001 is two folders deep, so the last two of D:\BACKUP\JOBS\2001 mirror it
            // and D:\BACKUP gets the empty string. With /jobs/2001 copied to the same path nothing
            // is left above, and each folder has its source.
            mirrored.push_back(platform::mirroredFolder(c.style, c.destination, c.source, folder));
        }
        EXPECT_EQ(mirrored, c.mirrored);
    }
}

TEST(PathRules, SeparatorRootAndTrailingSeparator) {
    EXPECT_EQ(platform::rootLength(PathStyle::Windows, "c:\\x"), 3u);
    // Without a separator after the colon the path is relative to the drive's current folder, so
    // it has no root; "c:\x" counts letter, colon and separator.
    EXPECT_EQ(platform::rootLength(PathStyle::Windows, "c:x"), 0u);
    EXPECT_EQ(platform::rootLength(PathStyle::Posix, "/x"), 1u);
    EXPECT_EQ(platform::rootLength(PathStyle::Posix, "x/"), 0u);
    EXPECT_EQ(platform::withTrailingSeparator(PathStyle::Windows, "C:\\temp"), "C:\\temp\\");
    EXPECT_EQ(platform::withTrailingSeparator(PathStyle::Posix, "/tmp/"), "/tmp/");
    EXPECT_EQ(platform::withTrailingSeparator(PathStyle::Posix, ""), "/");
    EXPECT_EQ(platform::folderOf(PathStyle::Posix, "/a/b"), "/a/");
    EXPECT_EQ(platform::folderOf(PathStyle::Posix, "/b"), "/");
    // A bare name lies in the current folder. An empty result would be wrong here, since
    // withTrailingSeparator turns an empty POSIX path into "/", the root.
    EXPECT_EQ(platform::folderOf(PathStyle::Posix, "b"), "./");
    // The cut comes after the last separator of either kind, and the ones before it stay as
    // written.
    EXPECT_EQ(platform::folderOf(PathStyle::Windows, "C:\\a/b\\c"), "C:\\a/b\\");
    EXPECT_EQ(platform::folderOf(PathStyle::Windows, "c"), ".\\");
}

TEST(PathRules, CaseRulesDifferByStyle) {
    EXPECT_EQ(platform::listedForm(PathStyle::Windows, "c:\\Jobs\\2001"), "C:\\JOBS\\2001");
    EXPECT_EQ(platform::listedForm(PathStyle::Posix, "/home/Jobs"), "/home/Jobs");
    EXPECT_TRUE(platform::samePath(PathStyle::Windows, "C:\\JOBS", "c:\\jobs"));
    EXPECT_FALSE(platform::samePath(PathStyle::Posix, "/JOBS", "/jobs"));
    EXPECT_TRUE(platform::samePath(PathStyle::Posix, "/jobs", "/jobs"));
}

// Windows upper-cases every letter one for one, as its CharUpperBuffW does;
// the same table holds on every host (on Windows the system's call gives it).
struct WindowsCase {
    const char* folder;
    const char* listed;
};

class WindowsUpperCase : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsUpperCase, ListsTheFolderAsWindowsAndTakesBothFormsForOne) {
    const WindowsCase& c = GetParam();
    EXPECT_EQ(platform::listedForm(PathStyle::Windows, c.folder), c.listed);
    // Asked both ways round, because sameness must not depend on which of the two paths is already
    // in upper case.
    EXPECT_TRUE(platform::samePath(PathStyle::Windows, c.folder, c.listed));
    EXPECT_TRUE(platform::samePath(PathStyle::Windows, c.listed, c.folder));
    EXPECT_EQ(platform::listedForm(PathStyle::Posix, c.folder), c.folder);
}

// ÿ (U+00FF) becomes Ÿ (U+0178), so a fixed distance between small and capital letters is not
// enough. 𐐨 (U+10428) takes two UTF-16 units, and mapping each unit by itself would leave it
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Letters, WindowsUpperCase,
    ::testing::Values(WindowsCase{"C:\\jobs\\café", "C:\\JOBS\\CAFÉ"},
                      WindowsCase{"C:\\jobs\\Müller", "C:\\JOBS\\MÜLLER"},
                      WindowsCase{"C:\\jobs\\ÿ-straße", "C:\\JOBS\\Ÿ-STRAßE"},  // no capital ß
                      WindowsCase{"C:\\έργα\\σχέδια", "C:\\ΈΡΓΑ\\ΣΧΈΔΙΑ"},
                      WindowsCase{"C:\\чертежи\\ёлка", "C:\\ЧЕРТЕЖИ\\ЁЛКА"},
                      WindowsCase{"C:\\𐐨", "C:\\𐐀"},                                 // past the 16-bit range
                      WindowsCase{"C:\\日本\\2001", "C:\\日本\\2001"}));           // no case at all

TEST(PathRules, WindowsSamenessKeepsLettersOfOtherSpellingApart) {
    // Upper-casing keeps ß as it is, so the second path becomes C:\STRAßE. Folding ß to SS would
    // take two different folders for one.
    EXPECT_FALSE(platform::samePath(PathStyle::Windows, "C:\\STRASSE", "c:\\straße"));
    EXPECT_FALSE(platform::samePath(PathStyle::Windows, "C:\\CAFE", "c:\\café"));
    EXPECT_FALSE(platform::samePath(PathStyle::Posix, "/jobs/CAFÉ", "/jobs/café"));
}

TEST(PathRules, WindowsUpperCaseLeavesBytesThatAreNoUtf8AsTheyAre) {
    if (platform::hostStyle() == PathStyle::Windows) GTEST_SKIP() << "the system's paths are always UTF-16";
    // Both bytes begin a UTF-8 sequence that is never completed, the second at the very end of the
    // string. They pass through unchanged, and the letters around them are still upper-cased.
    EXPECT_EQ(platform::listedForm(PathStyle::Windows, "c:\\caf\xe9\\x\xc3"), "C:\\CAF\xe9\\X\xc3");
}

TEST(PathRules, FloppyRootIsTheWholeDriveAPathOnWindowsOnly) {
    EXPECT_TRUE(platform::isFloppyRoot(PathStyle::Windows, "A:\\"));
    EXPECT_TRUE(platform::isFloppyRoot(PathStyle::Windows, "a:\\"));
    // Being on the floppy drive is not enough; the path must be its root and nothing more.
    EXPECT_FALSE(platform::isFloppyRoot(PathStyle::Windows, "A:\\DRAWINGS"));
    EXPECT_FALSE(platform::isFloppyRoot(PathStyle::Posix, "A:\\"));
}

TEST(MatchesPattern, StarMatchesWithoutRegardToCase) {
    EXPECT_TRUE(platform::matchesPattern("*.dwg", "PLAN.DWG"));
    EXPECT_TRUE(platform::matchesPattern("*.dwg", "plan.dwg"));
    EXPECT_TRUE(platform::matchesPattern("*.dwg", ".dwg"));
    // The star has to take "a.dwg" here. Stopping at the first ".dwg" would leave the second one
    // unmatched.
    EXPECT_TRUE(platform::matchesPattern("*.dwg", "a.dwg.dwg"));
    EXPECT_FALSE(platform::matchesPattern("*.dwg", "PLAN.DXF"));
    // The pattern must cover the name to its end, so one more letter is a mismatch.
    EXPECT_FALSE(platform::matchesPattern("*.dwg", "plan.dwgx"));
    EXPECT_TRUE(platform::matchesPattern("*", "anything"));
    EXPECT_TRUE(platform::matchesPattern("velmora1.dat", "VELMORA1.DAT"));
}

}  // namespace
