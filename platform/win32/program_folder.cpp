#include "platform/program_folder.h"

#include <windows.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"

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

// A Windows program keeps its files beside its executable, wherever it is.
std::string programFolderFor(const std::string& executableFolder) { return executableFolder; }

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
