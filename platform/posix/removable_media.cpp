#include "platform/removable_media.h"

#include <fcntl.h>
#include <libmount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The path with "." and ".." resolved and no trailing separator.
fs::path normalised(const std::string& path) {
    fs::path result = fs::path(path).lexically_normal();
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path()) {
        result = result.parent_path();
    }
    return result;
}

// Links followed this many times at most, as the kernel's own limit: a loop
// of links resolves no further.
constexpr int kMostLinksFollowed = 40;

// `path`, absolute and normalised, with every symbolic link along it resolved
// as far as it exists: a link that points nowhere is followed all the same,
// into a folder that may be a drive's that is not plugged in. What cannot be
// examined, or does not exist, stays as written, ".." resolved as written.
fs::path resolvedAsFarAsItExists(const fs::path& path) {
    fs::path resolved = path.root_path();
    // The parts still to walk, the next one last.
    const fs::path parts = path.relative_path();
    std::vector<fs::path> left(parts.begin(), parts.end());
    std::reverse(left.begin(), left.end());
    int followed = 0;
    while (!left.empty()) {
        const fs::path part = left.back();
        left.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const fs::path next = resolved / part;
        std::error_code failed;
        const bool link = fs::is_symlink(fs::symlink_status(next, failed));
        if (!link || ++followed > kMostLinksFollowed) {
            resolved = next;
            // Below what is not there nothing is a link: the rest as written.
            if (failed || !fs::exists(fs::symlink_status(next, failed))) {
                while (!left.empty()) {
                    resolved /= left.back();
                    left.pop_back();
                }
            }
            continue;
        }
        const fs::path to = fs::read_symlink(next, failed);
        if (failed) {
            resolved = next;
            continue;
        }
        if (to.is_absolute()) resolved = to.root_path();
        const fs::path relative = to.relative_path();
        const std::vector<fs::path> linked(relative.begin(), relative.end());
        left.insert(left.end(), linked.rbegin(), linked.rend());
    }
    return normalised(resolved.string());
}

bool liesBelow(const fs::path& path, const fs::path& folder) {
    auto inner = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++inner) {
        if (inner == path.end() || *inner != *part) return false;
    }
    return inner != path.end();
}

// The mount that holds `path`. Mount identifiers tell a bind mount from the
// folder it shows, which device numbers cannot; a kernel without them gets
// the device number, which still tells drives apart.
std::optional<std::uint64_t> mountOf(const fs::path& path, bool& missing) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &info) != 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    missing = false;
    if ((info.stx_mask & STATX_MNT_ID) != 0) return info.stx_mnt_id;
    return (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
}

// The mount of the nearest folder at or above `path` that exists.
std::optional<std::uint64_t> mountOfNearestExisting(fs::path path) {
    for (;;) {
        bool missing = false;
        if (const std::optional<std::uint64_t> mount = mountOf(path, missing)) return mount;
        if (!missing || path == path.root_path() || !path.has_parent_path()) return std::nullopt;
        path = path.parent_path();
    }
}

struct TableFree {
    void operator()(libmnt_table* table) const noexcept { mnt_unref_table(table); }
};
struct IteratorFree {
    void operator()(libmnt_iter* iterator) const noexcept { mnt_free_iter(iterator); }
};
using Table = std::unique_ptr<libmnt_table, TableFree>;

// The mount points of `mountTable` that hold a drive's file system: no swap,
// no pseudo file system, never the root, which is always there.
std::vector<fs::path> driveMountPoints(const std::string& mountTable) {
    std::vector<fs::path> points;
    const Table table(mnt_new_table());
    if (!table || mnt_table_parse_fstab(table.get(), mountTable.c_str()) != 0) return points;
    const std::unique_ptr<libmnt_iter, IteratorFree> entries(mnt_new_iter(MNT_ITER_FORWARD));
    libmnt_fs* entry = nullptr;
    while (entries && mnt_table_next_fs(table.get(), entries.get(), &entry) == 0) {
        const char* target = mnt_fs_get_target(entry);
        if (target == nullptr || target[0] != '/' || mnt_fs_is_swaparea(entry) || mnt_fs_is_pseudofs(entry)) continue;
        const fs::path point = resolvedAsFarAsItExists(normalised(target));
        if (point.is_absolute() && point != point.root_path()) points.push_back(point);
    }
    return points;
}

// The mount points the mount and automount units in `unitFolder` name by
// their Where= lines.
void addUnitMountPoints(const std::string& unitFolder, std::vector<fs::path>& points) {
    std::error_code failed;
    for (const fs::directory_entry& unit : fs::directory_iterator(unitFolder, failed)) {
        const std::string kind = unit.path().extension().string();
        if (kind != ".mount" && kind != ".automount") continue;
        std::ifstream text(unit.path());
        for (std::string line; std::getline(text, line);) {
            const std::string::size_type start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, 6, "Where=") != 0) continue;
            std::string where = line.substr(start + 6);
            where.erase(where.find_last_not_of(" \t\r") + 1);
            if (!normalised(where).is_absolute()) continue;
            const fs::path point = resolvedAsFarAsItExists(normalised(where));
            if (point != point.root_path()) points.push_back(point);
        }
    }
}

}  // namespace

FixedMounts fixedMounts() { return {"/etc/fstab", "/etc/systemd/system"}; }

bool isUnmountedFixedDrive(const std::string& folder, const FixedMounts& mounts) {
    if (!normalised(folder).is_absolute()) return false;
    const fs::path target = resolvedAsFarAsItExists(normalised(folder));
    std::vector<fs::path> points = driveMountPoints(mounts.table);
    addUnitMountPoints(mounts.unitFolder, points);
    std::optional<Table> mounted;
    for (const fs::path& point : points) {
        if (target != point && !liesBelow(target, point)) continue;
        if (!mounted) {
            mounted.emplace(mnt_new_table());
            // What the kernel has mounted now; unreadable, nothing counts as absent.
            if (!*mounted || mnt_table_parse_mtab(mounted->get(), nullptr) != 0) return false;
        }
        if (mnt_table_find_target(mounted->get(), point.c_str(), MNT_ITER_BACKWARD) == nullptr) return true;
    }
    return false;
}

std::vector<std::string> removableMediaFolders() { return {"/media", "/run/media", "/mnt"}; }

bool isAbsentDrive(const std::string& folder, const std::vector<std::string>& mediaFolders) {
    if (!normalised(folder).is_absolute()) return false;
    struct stat st {};
    if (::stat(normalised(folder).c_str(), &st) == 0 || errno != ENOENT) return false;
    const fs::path target = resolvedAsFarAsItExists(normalised(folder));
    for (const std::string& media : mediaFolders) {
        const fs::path mediaFolder = resolvedAsFarAsItExists(normalised(media));
        if (!liesBelow(target, mediaFolder)) continue;
        const std::optional<std::uint64_t> nearest = mountOfNearestExisting(target.parent_path());
        const std::optional<std::uint64_t> home = mountOfNearestExisting(mediaFolder.parent_path());
        return nearest && home && *nearest == *home;
    }
    return false;
}

}  // namespace platform
