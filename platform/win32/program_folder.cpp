#include "platform/program_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "platform/failure.h"
#include "platform/folder_chain.h"
#include "platform/path_rules.h"
#include "platform/temporary_name.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

// A system call that fills a wide buffer and answers with the length it
// needed when the buffer was too small, or 0 on failure.
template <class Fill>
std::wstring filledBuffer(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(std::max<std::size_t>(length + 1, buffer.size() * 2));
    }
}

constexpr Operation kFindingKnownFolder{"find the system folder", "finding the system folder"};
constexpr const char* kUserFolderName = "Brisquel Drawing Backup";
// What the installer leaves beside the executables and records of them.
constexpr const char* kUninstallerName = "uninstall.exe";
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BrisquelDrawingBackup";

std::string knownFolder(REFKNOWNFOLDERID id, const char* name) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    // The buffer is the caller's to free even when the call fails.
    const std::string folder = SUCCEEDED(result) ? utf8FromWide(path) : std::string();
    CoTaskMemFree(path);
    if (!SUCCEEDED(result)) throw systemFailure(kFindingKnownFolder, HRESULT_CODE(result), name);
    return folder;
}

// The folder in its long form, as the system spells it: a program started
// by its short path (C:\PROGRA~1\...), as some schedulers start it, is the
// same program. A folder the system cannot tell stays as it is given.
std::string longForm(const std::string& folder) {
    const std::wstring wide = wideFromUtf8(folder);
    const std::wstring expanded = filledBuffer([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(wide.c_str(), buffer, size);
    });
    return expanded.empty() ? folder : utf8FromWide(expanded);
}

bool sameFolder(const std::string& a, const std::string& b) {
    return samePath(PathStyle::Windows, withTrailingSeparator(PathStyle::Windows, a),
                    withTrailingSeparator(PathStyle::Windows, b));
}

bool insideProgramFiles(const std::string& folder) {
    const std::string candidate = withTrailingSeparator(PathStyle::Windows, folder);
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        const std::string programFiles =
            withTrailingSeparator(PathStyle::Windows, longForm(knownFolder(id, "Program Files")));
        if (candidate.size() >= programFiles.size() &&
            samePath(PathStyle::Windows, candidate.substr(0, programFiles.size()), programFiles)) {
            return true;
        }
    }
    return false;
}

// The folder the installer recorded in the program's uninstall entry, empty
// when there is none. An entry that cannot be read tells nothing either way;
// the uninstaller beside the executable and Program Files still tell.
std::string recordedInstallLocation() {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation",
                                            RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            value.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS) return {};
        value.resize(wcsnlen(value.data(), bytes / sizeof(wchar_t)));
        return utf8FromWide(value);
    }
}

// A program is an installation by what installed it, however its path is
// spelt: its uninstaller beside it, the folder its uninstall entry records,
// or a folder under Program Files. An installation keeps no user's files,
// even for a user (an administrator) who may write there.
bool isInstallation(const std::string& executableFolder) {
    const std::string folder = longForm(executableFolder);
    if (attributesOf(programFile(folder, kUninstallerName)) != INVALID_FILE_ATTRIBUTES) return true;
    const std::string recorded = recordedInstallLocation();
    if (!recorded.empty() && sameFolder(longForm(recorded), folder)) return true;
    return insideProgramFiles(folder);
}

// Windows grants rights through access lists, shares and read-only media
// alike, so the one sure answer is a file made there: hidden, and gone when
// its handle closes, even if the program is ended meanwhile.
bool writableByThisUser(const std::string& folder) {
    const HANDLE probe = CreateFileW(systemPath(programFile(folder, uniqueTemporaryName().c_str())).c_str(),
                                     GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                     nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);  // a failed close of a file that deletes itself loses nothing
    return true;
}

}  // namespace

std::string programFolder() {
    // The module's path is cut to the buffer's size without an error on
    // older systems, so a full buffer is always taken as too small.
    const std::wstring path = filledBuffer([](wchar_t* buffer, DWORD size) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        return length >= size ? size : length;
    });
    if (path.empty()) throw lastErrorFailure(kFindingProgramFolder, "the program's executable");
    const std::size_t cut = path.find_last_of(L"\\/");
    return programFolderFor(utf8FromWide(cut == std::wstring::npos ? path : path.substr(0, cut)));
}

std::string programFolderFor(const std::string& executableFolder) {
    if (!isInstallation(executableFolder) && writableByThisUser(executableFolder)) return executableFolder;
    // A folder under the user's local application data is the user's alone
    // by the access it inherits.
    const std::string folder = programFile(knownFolder(FOLDERID_LocalAppData, "%LOCALAPPDATA%"), kUserFolderName);
    createPrivateFolderChain(folder);
    return folder;
}

std::string programFile(const std::string& programFolder, const char* name) {
    return programFolder + separator(PathStyle::Windows) + name;
}

std::string currentFolder() {
    const std::wstring folder = filledBuffer([](wchar_t* buffer, DWORD size) {
        return GetCurrentDirectoryW(size, buffer);
    });
    if (folder.empty()) throw lastErrorFailure(kFindingCurrentFolder, "");
    return utf8FromWide(folder);
}

}  // namespace platform
