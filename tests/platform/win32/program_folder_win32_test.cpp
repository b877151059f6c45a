#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/program_folder.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)));
    const std::string folder = path == nullptr ? std::string() : platform::utf8FromWide(path);
    // The system allocated the path, so it is freed here once copied; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return folder;
}

std::string usersFolder() { return knownFolder(FOLDERID_LocalAppData) + "\\Brisquel Drawing Backup"; }

// A folder of this test's own beside the system's, removed again.
class MadeFolder {
public:
    // The parts are joined without a separator. "\\Drawing Backup Test" therefore lands inside the
    // parent, while " Copies" makes a sibling such as "C:\Program Files Copies 1234". The process
    // number keeps runs at the same time apart.
    MadeFolder(const std::string& parent, const std::string& name)
        : path_(parent + name + " " + std::to_string(GetCurrentProcessId())) {
        test_support::makeFolders(path_);
    }
    ~MadeFolder() { test_support::removeAll(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(ProgramFolderWin32, IsTheExecutablesFolderWhenThisUserCanWriteItAndLeavesNothingThere) {
    test_support::TempDir copied;
    EXPECT_EQ(platform::programFolderFor(copied.path()), copied.path());
    EXPECT_TRUE(std::filesystem::is_empty(test_support::hostPath(copied.path())))
        << "the file that tried the folder is gone";
}

// An installed program keeps its files in the user's folder even where its
// user may write the installation, as an administrator (or anyone under
// Wine) may.
TEST(ProgramFolderWin32, IsTheUsersOwnFolderForAnInstalledProgramMadeOnFirstStart) {
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        const MadeFolder installed(knownFolder(id), "\\Drawing Backup Test");
        // The "bin" folder is not made: its place below Program Files is enough to decide.
        for (const std::string& executableFolder : {installed.path(), installed.path() + "\\bin"}) {
            EXPECT_EQ(platform::programFolderFor(executableFolder), usersFolder()) << executableFolder;
            EXPECT_TRUE(std::filesystem::is_directory(test_support::hostPath(usersFolder())));
        }
    }
}

std::string shortForm(const std::string& path) {
    const std::wstring wide = platform::wideFromUtf8(path);
    std::wstring buffer(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length < buffer.size() ? length : 0);
    return platform::utf8FromWide(buffer);
}

constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BrisquelDrawingBackup";

// The program's uninstall entry recording `folder` as the installation, as
// the installer writes it; gone again with the object. Empty when an entry
// is there already (an installed program's), which the test leaves alone.
class RecordedInstallation {
public:
    explicit RecordedInstallation(const std::string& folder) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                            nullptr, &key_, &disposition) != ERROR_SUCCESS) {
            return;
        }
        if (disposition != REG_CREATED_NEW_KEY) {
            RegCloseKey(key_);
            key_ = nullptr;
            return;
        }
        const std::wstring value = platform::wideFromUtf8(folder);
        RegSetValueExW(key_, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    ~RecordedInstallation() {
        if (key_ == nullptr) return;
        RegCloseKey(key_);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
    }
    bool made() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

// How an installed program is started, against where its files go: an
// installation is known by what installed it, not by its path's spelling.
TEST(ProgramFolderWin32, AnInstallationIsKnownByWhatInstalledItHoweverItIsStarted) {
    const MadeFolder programFiles(knownFolder(FOLDERID_ProgramFiles), "\\Drawing Backup Installed");
    const std::string shortProgramFiles = shortForm(programFiles.path());
    test_support::TempDir elsewhere;  // a folder of the user's own choice, as /D= gives it
    const std::string withUninstaller = elsewhere.path() + "\\Apps\\DrawingBackup";
    test_support::makeFolders(withUninstaller);
    test_support::writeFile(withUninstaller + "\\uninstall.exe", "");
    const std::string recordedOnly = elsewhere.path() + "\\Recorded Drawing Backup";
    test_support::makeFolders(recordedOnly);
    const std::string usersCopy = elsewhere.path() + "\\My Copy";
    test_support::makeFolders(usersCopy);

    const struct {
        const char* how;
        std::string executableFolder;
        std::string programFolder;
    } cases[] = {
        {"the long Program Files path", programFiles.path(), usersFolder()},
        {"the 8.3 short path", shortProgramFiles, usersFolder()},
        {"installed elsewhere, its uninstaller beside it", withUninstaller, usersFolder()},
        {"the same by its short path", shortForm(withUninstaller), usersFolder()},
        {"a copy in a folder of the user's", usersCopy, usersCopy},
    };
    ASSERT_NE(shortProgramFiles, programFiles.path()) << "the system gives no short form";
    for (const auto& c : cases) EXPECT_EQ(platform::programFolderFor(c.executableFolder), c.programFolder) << c.how;

    // Installed elsewhere and recorded so, the uninstaller gone: the entry
    // tells, whichever spelling either side has.
    const RecordedInstallation recorded(shortForm(recordedOnly));
    if (!recorded.made()) GTEST_SKIP() << "an installed program's uninstall entry is there";
    EXPECT_EQ(platform::programFolderFor(recordedOnly), usersFolder());
    EXPECT_EQ(platform::programFolderFor(recordedOnly + "\\"), usersFolder());
    EXPECT_EQ(platform::programFolderFor(usersCopy), usersCopy) << "another folder is no installation";
}

TEST(ProgramFolderWin32, IsTheUsersOwnFolderWhenTheExecutablesFolderCannotBeWritten) {
    // A folder on a missing drive cannot be written even by an administrator, whom permissions
    // might not stop.
    const std::string unwritable = test_support::absentDriveFolder("PROGRAM");
    if (unwritable.empty()) GTEST_SKIP() << "every drive letter is taken";
    EXPECT_EQ(platform::programFolderFor(unwritable), usersFolder());
}

TEST(ProgramFolderWin32, AFolderThatMerelyBeginsLikeProgramFilesIsNoInstallation) {
    // A plain comparison of beginnings would take this folder for an installation; the match has
    // to end at a separator.
    const MadeFolder lookalike(knownFolder(FOLDERID_ProgramFiles), " Copies");
    EXPECT_EQ(platform::programFolderFor(lookalike.path()), lookalike.path());
}

}  // namespace
