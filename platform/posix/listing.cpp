/*
 * Lists the names in one folder that match a pattern and are of the wanted kind. The constructor
 * splits the pattern and opens the folder; each call of next() then reads on from where the last
 * one stopped until an entry passes the tests or the folder ends. subfoldersOf runs such a listing
 * to its end, but first makes a missing folder a failure, which the listing alone would show as
 * empty.
 */
#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/path_rules.h"

namespace platform {

namespace {

enum class EntryKind { PlainFile, Folder, Other };

EntryKind kindOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return EntryKind::PlainFile;
        case DT_DIR:
            return EntryKind::Folder;
        case DT_LNK:
        case DT_UNKNOWN:
            break;  // links are followed; some file systems give no type
        default:
            return EntryKind::Other;
    }
    struct stat st {};
    // An entry that vanished or a dangling link is nothing to list.
    if (fstatat(dirFd, entry.d_name, &st, 0) != 0) return EntryKind::Other;
    if (S_ISREG(st.st_mode)) return EntryKind::PlainFile;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

bool wanted(EntryKind kind, ListFilter filter) {
    switch (filter) {
        case ListFilter::PlainFiles:
            return kind == EntryKind::PlainFile;
        case ListFilter::Folders:
            return kind == EntryKind::Folder;
    }
    return false;
}

}  // namespace

// Owns the open stream and closes it once; a copy would close it a second time.
class DirectoryListing::OpenFolder {
public:
    explicit OpenFolder(DIR* dir) noexcept : dir(dir) {}
    ~OpenFolder() { closedir(dir); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    DIR* const dir;
};

DirectoryListing::DirectoryListing(const std::string& pattern, ListFilter filter) : filter_(filter) {
    const std::size_t cut = pattern.rfind(separator(hostStyle()));
    // "/a/b*.txt" is cut at 2 and gives folder "/a/" and name pattern "b*.txt"; "*.txt" has no
    // separator and is looked for in "./"; "/a/" leaves no name pattern, which then becomes "*".
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    folder_ = cut == std::string::npos ? std::string("./") : pattern.substr(0, nameStart);
    namePattern_ = pattern.substr(nameStart);
    if (namePattern_.empty()) namePattern_.push_back('*');
    DIR* dir = opendir(folder_.c_str());
    if (dir == nullptr) {
        // A missing folder, or a file where the folder should be, lists nothing.
        if (errno == ENOENT || errno == ENOTDIR) return;
        throw Failure::fromErrno(kListingFolder, errno, folder_);
    }
    open_ = std::make_unique<OpenFolder>(dir);
}

DirectoryListing::~DirectoryListing() = default;

std::optional<std::string> DirectoryListing::next() {
    if (!open_) return std::nullopt;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so a value left by an earlier call must be cleared first.
        errno = 0;
        const dirent* entry = readdir(open_->dir);
        if (entry == nullptr) {
            if (errno != 0) throw Failure::fromErrno(kListingFolder, errno, folder_);
            return std::nullopt;
        }
        if (entry->d_name[0] == '.') continue;  // hidden, and the "." and ".." entries
        if (!matchesPattern(namePattern_, entry->d_name)) continue;
        // Tested last, as links and entries of unknown type cost a further system call.
        if (!wanted(kindOf(dirfd(open_->dir), *entry), filter_)) continue;
        return std::string(entry->d_name);
    }
}

std::vector<std::string> subfoldersOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw Failure::fromErrno(kListingFolder, errno, folder);
    if (!S_ISDIR(st.st_mode)) throw Failure::fromErrno(kListingFolder, ENOTDIR, folder);
    // The trailing separator makes the whole path the folder part: without it "/a/b" would look in
    // "/a/" for the name "b".
    DirectoryListing listing(withTrailingSeparator(hostStyle(), folder), ListFilter::Folders);
    std::vector<std::string> names;
    while (auto name = listing.next()) names.push_back(*name);
    return names;
}

}  // namespace platform
