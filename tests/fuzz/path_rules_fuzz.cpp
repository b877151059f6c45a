// The path rules on any bytes, in both styles: they never crash, and what
// they promise holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/path_rules.h"

namespace {

using platform::PathStyle;

void require(bool holds) {
    if (!holds) std::abort();  // libFuzzer keeps the input that broke the promise
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether any part of the path is "." or "..", told by the standard
// library's decomposition of the path rather than by a split of its own, so
// that a fault in the rule's splitting cannot hide in its reference too.
// Windows takes "/" as a separator as well as "\\"; the library on this host
// knows "/" alone, so "\\" becomes "/" first.
bool hasDotPart(std::string_view path, PathStyle style) {
    std::string generic(path);
    if (style == PathStyle::Windows) std::replace(generic.begin(), generic.end(), '\\', '/');
    for (const std::filesystem::path& part : std::filesystem::path(generic)) {
        if (part.native() == "." || part.native() == "..") return true;
    }
    return false;
}

void checkTrailingSeparator(PathStyle style, std::string_view path) {
    const char sep = platform::separator(style);
    const std::string result = platform::withTrailingSeparator(style, path);
    require(!result.empty() && result.back() == sep);
    if (!path.empty() && path.back() == sep) {
        require(result == path);
    } else {
        require(result.size() == path.size() + 1 && startsWith(result, path));
    }
}

void checkDestination(PathStyle style, std::string_view target, std::string_view source) {
    const char sep = platform::separator(style);
    const std::size_t root = platform::rootLength(style, source);
    require(root <= source.size());
    const bool mirrorable = root > 0 && source.find('\0') == std::string_view::npos &&
                            target.find('\0') == std::string_view::npos && !hasDotPart(source, style);
    std::string destination;
    try {
        destination = platform::destinationFolder(style, target, source);
    } catch (const platform::Failure& failure) {
        require(!mirrorable);
        require(!failure.description().empty());
        return;
    }
    require(mirrorable);
    const std::string targetRoot = platform::withTrailingSeparator(style, target);
    require(startsWith(destination, targetRoot));
    require(destination.back() == sep);
    // The target is the user's own folder; what the mirror adds below it
    // must never climb out of it.
    require(!hasDotPart(std::string_view(destination).substr(targetRoot.size()), style));
    require(destination == targetRoot + platform::withTrailingSeparator(style, source).substr(root));
}

void checkFolderChain(PathStyle style, std::string_view path) {
    const char sep = platform::separator(style);
    const std::vector<std::string> chain = platform::folderChain(style, path);
    std::size_t separators = 0;
    for (char c : path) separators += c == sep;
    require(chain.size() == separators);
    const std::size_t firstPart = path.find(sep);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::string& folder = chain[i];
        require(startsWith(path, folder));
        require(folder.size() > firstPart && (i == 0 || folder.size() > previous));
        require(folder.size() == path.size() || path[folder.size()] == sep);
        previous = folder.size();
    }
    if (!chain.empty()) require(chain.back() == path);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A plain table of which pattern prefixes match which name prefixes.
bool referenceMatch(std::string_view pattern, std::string_view name) {
    std::vector<std::vector<bool>> match(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    match[0][0] = true;
    for (std::size_t p = 1; p <= pattern.size(); ++p) {
        for (std::size_t n = 0; n <= name.size(); ++n) {
            const char c = pattern[p - 1];
            if (c == '*') {
                match[p][n] = match[p - 1][n] || (n > 0 && match[p][n - 1]);
            } else if (n > 0) {
                match[p][n] = match[p - 1][n - 1] && (c == '?' || upper(c) == upper(name[n - 1]));
            }
        }
    }
    return match[pattern.size()][name.size()];
}

void checkPattern(std::string_view pattern, std::string_view name) {
    require(platform::matchesPattern("*", name));
    require(platform::matchesPattern(name, name) || name.find_first_of("*?") != std::string_view::npos);
    // The program's patterns are short; the table check keeps to sizes it
    // can afford.
    if (pattern.size() <= 24 && name.size() <= 256) {
        require(platform::matchesPattern(pattern, name) == referenceMatch(pattern, name));
    }
}

}  // namespace

// Input: one byte choosing the style, one byte giving the length of the
// first text, the first text, then the second text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const PathStyle style = (data[0] & 1) ? PathStyle::Windows : PathStyle::Posix;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view first = rest.substr(0, data[1]);
    const std::string_view second = rest.substr(first.size());

    checkTrailingSeparator(style, first);
    checkTrailingSeparator(style, second);
    checkDestination(style, first, second);
    checkFolderChain(style, second);
    checkPattern(first, second);
    require(platform::samePath(style, second, second));
    require(platform::listedForm(style, platform::listedForm(style, second)) == platform::listedForm(style, second));
    return 0;
}
