#pragma once

// Every rule that turns a path into another path or compares two paths.
// Pure functions: they touch no disk, so both styles are testable anywhere.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PathStyle { Windows, Posix };

// The style of the host this program was built for.
PathStyle hostStyle() noexcept;

char separator(PathStyle style) noexcept;

// Length of the root that starts `path` ("C:\" gives 3, "/" gives 1), or 0
// when the path has none (empty, relative, "C:" alone).
std::size_t rootLength(PathStyle style, std::string_view path) noexcept;

// `path` with the separator appended when its last character is not one.
// Used for both the target root and a source prefix.
std::string withTrailingSeparator(PathStyle style, std::string_view path);

// The folder that holds the file or folder `path`, with its trailing
// separator: "/a/" for "/a/b", "/" for "/b", and "./" (".\\") for a bare
// name. On Windows "/" separates too.
std::string folderOf(PathStyle style, std::string_view path);

// The folder that mirrors `sourceFolder` (a list entry, as it stands) under
// `targetFolder`: target root + source prefix without its root. With
// D:\BACKUP and C:\JOBS\2001 it is D:\BACKUP\JOBS\2001\.
// Throws Failure when the entry cannot be mirrored safely: it has no root,
// holds a NUL byte, or has a "." or ".." part that would leave the mirror
// (on Windows, parts split at "/" as well as at "\").
std::string destinationFolder(PathStyle style, std::string_view targetFolder,
                              std::string_view sourceFolder);

// The paths whose existence a folder chain tests, in order: every prefix
// ending before a separator, and the whole path. The first part (the drive
// on Windows, the empty part before "/" on POSIX) is never among them.
std::vector<std::string> folderChain(PathStyle style, std::string_view path);

// The source folder that `folder` mirrors, where `folder` is one of
// folderChain(style, destination) and `destination` the destination folder
// of `sourceFolder`: the source folder at the same depth below the source's
// root: on the way to D:\BACKUP\JOBS\2001\, the destination of C:\JOBS\2001,
// D:\BACKUP\JOBS mirrors C:\JOBS.
// Empty for the target root and the folders above it, which mirror nothing,
// and for an entry without a root.
std::string mirroredFolder(PathStyle style, std::string_view destination, std::string_view sourceFolder,
                           std::string_view folder);

// How an added folder is listed: upper case on Windows, where case does not
// name another folder, every letter as Windows upper-cases it
// (windowsUpperCase: "c:\jobs\café" is "C:\JOBS\CAFÉ"); unchanged on POSIX,
// where case would name another folder.
std::string listedForm(PathStyle style, std::string_view path);

// Whether two paths name the same folder under the style's case rule: on
// Windows equal once both are upper-cased as listedForm does, on POSIX equal
// byte for byte.
bool samePath(PathStyle style, std::string_view a, std::string_view b);

// The browser's drive-A: test: the whole path, upper-cased, is "A:\".
bool isFloppyRoot(PathStyle style, std::string_view path);

// Whether `name` matches `pattern`, where "*" matches any run of characters,
// "?" any one character, and letters match without regard to case.
bool matchesPattern(std::string_view pattern, std::string_view name) noexcept;

}  // namespace platform
