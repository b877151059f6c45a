#include "platform/listing.h"

#include <windows.h>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

bool wanted(DWORD attributes, ListFilter filter) {
    if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    switch (filter) {
        case ListFilter::PlainFiles:
            return !folder;
        case ListFilter::Folders:
            return folder;
    }
    return false;
}

// The answers of a search in a folder that is not there, or is a file
// (Windows says the folder's name is no directory, Wine that it is invalid).
bool meansNothingToList(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
           error == ERROR_INVALID_NAME;
}

}  // namespace

class DirectoryListing::OpenFolder {
public:
    OpenFolder(HANDLE search, const WIN32_FIND_DATAW& first) noexcept : search(search), entry(first) {}
    ~OpenFolder() { FindClose(search); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const HANDLE search;
    WIN32_FIND_DATAW entry;
    bool entryTaken = false;  // the first entry comes with the search itself
};

DirectoryListing::DirectoryListing(const std::string& pattern, ListFilter filter) : filter_(filter) {
    // The system takes "/" as a separator as well.
    const std::size_t cut = pattern.find_last_of("\\/");
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    folder_ = cut == std::string::npos ? std::string(".\\") : pattern.substr(0, nameStart);
    namePattern_ = pattern.substr(nameStart);
    if (namePattern_.empty()) namePattern_.push_back('*');
    // The system's own match would test each entry's 8.3 short name too, and
    // "C5F2~1.DWG" stands for "c.dwgx": every entry is taken and its long
    // name matched here.
    WIN32_FIND_DATAW first;
    const HANDLE search = FindFirstFileExW((systemPath(folder_) + L"*").c_str(), FindExInfoBasic, &first,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (meansNothingToList(error)) return;
        throw systemFailure(kListingFolder, error, folder_);
    }
    open_ = std::make_unique<OpenFolder>(search, first);
}

DirectoryListing::~DirectoryListing() = default;

std::optional<std::string> DirectoryListing::next() {
    if (!open_) return std::nullopt;
    for (;;) {
        if (open_->entryTaken && !FindNextFileW(open_->search, &open_->entry)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) return std::nullopt;
            throw systemFailure(kListingFolder, error, folder_);
        }
        open_->entryTaken = true;
        const std::wstring_view wideName(open_->entry.cFileName);
        if (wideName == L"." || wideName == L"..") continue;
        if (!wanted(open_->entry.dwFileAttributes, filter_)) continue;
        std::string name = utf8FromWide(wideName);
        if (!matchesPattern(namePattern_, name)) continue;
        return name;
    }
}

std::vector<std::string> subfoldersOf(const std::string& folder) {
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) throw lastErrorFailure(kListingFolder, folder);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw systemFailure(kListingFolder, ERROR_DIRECTORY, folder);
    DirectoryListing listing(withTrailingSeparator(PathStyle::Windows, folder), ListFilter::Folders);
    std::vector<std::string> names;
    while (auto name = listing.next()) names.push_back(*name);
    return names;
}

}  // namespace platform
