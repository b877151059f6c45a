#pragma once

#include <string>
#include <vector>

namespace platform {

// The folders under which the host mounts removable drives: /media,
// /run/media and /mnt on Linux; none on Windows, where every drive has a
// letter of its own.
std::vector<std::string> removableMediaFolders();

// Whether `folder` stands for a drive that is not plugged in: it does not
// exist, it lies below one of `mediaFolders`, and the nearest folder above it
// that does exist is on the file system that holds that media folder (the
// root file system for /media and /mnt), not on a drive mounted at or below
// it. Creating such a folder would put the backup on the system's own disk.
// The path is judged where it leads: every symbolic link along it resolved
// as far as it exists, one that points at nothing included (a link into
// /media/stick while no stick is there), and its "." and ".." parts.
// A folder whose ancestors cannot be examined counts as no absent drive: the
// run then goes on and reports whatever fails. On Windows, where no drive's
// folder can be made on another's, `mediaFolders` is not consulted: a
// missing folder is on an absent drive when its drive letter names no drive,
// or one without its medium or not ready. Never throws.
bool isAbsentDrive(const std::string& folder, const std::vector<std::string>& mediaFolders);

// Where the host names its fixed mount points, such as a disk that the user
// mounts at /backup each time it is plugged in: a table in the form of
// /etc/fstab, and a folder of systemd mount and automount units.
struct FixedMounts {
    std::string table;
    std::string unitFolder;
};

// The host's own: /etc/fstab and /etc/systemd/system on Linux; none on
// Windows, where a drive has its letter.
FixedMounts fixedMounts();

// Whether `folder` lies at or below a mount point that `mounts` name for a
// drive of its own (the table read with the system's own library for it; a
// unit by its Where= line), while no file system is mounted there: the drive
// is unplugged, and its mount point, left in place, would take the backup
// onto the disk that holds it. A folder below no such mount point, a table
// or folder that cannot be read, and swap and pseudo file systems count as
// no absent drive. The folder and the mount points are judged where they
// lead, their links resolved as isAbsentDrive resolves them. Never throws.
bool isUnmountedFixedDrive(const std::string& folder, const FixedMounts& mounts);

}  // namespace platform
