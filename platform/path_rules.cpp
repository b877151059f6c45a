#include "platform/path_rules.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/windows_case.h"

namespace platform {

namespace {

constexpr Operation kMirroring{"mirror the folder", "mirroring"};

// Bytes outside a to z pass unchanged whatever the locale, so UTF-8 sequences stay intact, but an
// accented letter's two cases compare as different.
char upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Windows' case rule holds for every letter, not only for ASCII: it takes
// "café" and "CAFÉ" for one folder.
std::string upperCased(std::string_view text) { return windowsUpperCase(text); }

// A "." or ".." part would make the mirror name a folder outside the target.
// Windows takes "/" as a separator too, so there both split parts.
bool hasDotPart(PathStyle style, std::string_view path) {
    const char* separators = style == PathStyle::Windows ? "\\/" : "/";
    std::size_t start = 0;
    // The bound includes path.size() because the empty part after a final separator is still a
    // valid substr; the last part moves start past the size, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(separators, start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

PathStyle hostStyle() noexcept {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

char separator(PathStyle style) noexcept { return style == PathStyle::Windows ? '\\' : '/'; }

std::size_t rootLength(PathStyle style, std::string_view path) noexcept {
    if (style == PathStyle::Windows) {
        // A drive letter without its backslash gives 0, as do C:/ and a share path that starts
        // with two backslashes, so destinationFolder refuses them.
        return (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && path[2] == '\\') ? 3 : 0;
    }
    return (!path.empty() && path[0] == '/') ? 1 : 0;
}

std::string withTrailingSeparator(PathStyle style, std::string_view path) {
    std::string result(path);
    if (result.empty() || result.back() != separator(style)) result += separator(style);
    return result;
}

std::string folderOf(PathStyle style, std::string_view path) {
    const std::size_t cut = path.find_last_of(style == PathStyle::Windows ? std::string_view("\\/") : "/");
    if (cut == std::string_view::npos) return std::string(".") + separator(style);
    return std::string(path.substr(0, cut + 1));
}

std::string destinationFolder(PathStyle style, std::string_view targetFolder, std::string_view sourceFolder) {
    std::string source(sourceFolder);
    const std::size_t root = rootLength(style, sourceFolder);
    if (root == 0) throw Failure(kMirroring, EINVAL, "Folder has no root and cannot be mirrored", source);
    if (sourceFolder.find('\0') != std::string_view::npos || targetFolder.find('\0') != std::string_view::npos) {
        throw Failure(kMirroring, EINVAL, "Folder name holds a NUL byte", source);
    }
    if (hasDotPart(style, sourceFolder)) {
        throw Failure(kMirroring, EINVAL, "Folder name holds a . or .. part and cannot be mirrored", source);
    }
    return withTrailingSeparator(style, targetFolder) + withTrailingSeparator(style, sourceFolder).substr(root);
}

std::vector<std::string> folderChain(PathStyle style, std::string_view path) {
    std::vector<std::string> tests;
    const char sep = separator(style);
    std::size_t end = path.find(sep);
    while (end != std::string_view::npos) {
        // With /a/b/ the steps are /a, /a/b and /a/b/; a path without a separator gives none.
        const std::size_t nextSep = path.find(sep, end + 1);
        tests.emplace_back(path.substr(0, nextSep == std::string_view::npos ? path.size() : nextSep));
        end = nextSep;
    }
    return tests;
}

std::string mirroredFolder(PathStyle style, std::string_view destination, std::string_view sourceFolder,
                           std::string_view folder) {
    const std::string prefix = withTrailingSeparator(style, sourceFolder);
    const std::size_t root = rootLength(style, prefix);
    // The destination ends in the source prefix without its root; what
    // comes before that is the target root.
    const std::size_t mirrored = prefix.size() - root;
    if (root == 0 || destination.size() < mirrored) return {};
    const std::size_t targetRoot = destination.size() - mirrored;
    if (folder.size() <= targetRoot || !destination.starts_with(folder)) return {};
    // For D:\BACKUP\JOBS, 14 characters long, with a target root of 10 and a source root of 3,
    // this keeps 7 characters: C:\JOBS.
    return prefix.substr(0, root + folder.size() - targetRoot);
}

std::string listedForm(PathStyle style, std::string_view path) {
    return style == PathStyle::Windows ? upperCased(path) : std::string(path);
}

bool samePath(PathStyle style, std::string_view a, std::string_view b) {
    return style == PathStyle::Windows ? upperCased(a) == upperCased(b) : a == b;
}

bool isFloppyRoot(PathStyle style, std::string_view path) {
    return style == PathStyle::Windows && upperCased(path) == "A:\\";
}

bool matchesPattern(std::string_view pattern, std::string_view name) noexcept {
    // Iterative match with one backtrack point: linear enough for names.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Only the latest star is retried, taking in one more character each time: *.dwg
            // against a.b.dwg matches the first dot, fails at b, and restarts until the star
            // covers a.b.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace platform
