#pragma once

// A drive of another file system, mounted for a test the way a user's stick,
// disk or share is: an image file formatted as exFAT, FAT32 or NTFS and
// mounted through its FUSE driver (this kernel's own drivers may be absent),
// on a loop device where the driver needs a block device; or a network
// share: a folder served over SSH on the loopback address and mounted with
// sshfs, or a guest share of an SMB server (smbd) on 127.0.0.1, port 445, of
// a network of the test's own, mounted with smbnetfs.

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace reliability {

enum class DriveKind { ExFat, Fat32, Ntfs, NetworkShare, SmbShare };

class MountedDrive {
public:
    // Formats and mounts a drive of `kind`. When the machine cannot (not
    // root, no /dev/fuse, no loop device, a tool missing), whyNot() says why
    // and nothing is mounted.
    explicit MountedDrive(DriveKind kind);
    ~MountedDrive();
    MountedDrive(const MountedDrive&) = delete;
    MountedDrive& operator=(const MountedDrive&) = delete;

    const std::optional<std::string>& whyNot() const { return whyNot_; }
    // The drive's root folder.
    const std::string& root() const { return root_; }

    // Waits, up to 10 s, until the drive answers: smbnetfs starts its
    // connection to the server again after a program on the share was killed
    // in the middle of a call. Returns whether it does.
    bool answers() const;

private:
    void mount(DriveKind kind);
    std::optional<std::string> mountShare();
    std::optional<std::string> mountSmbShare();
    // Ends every process of the SMB server's network, and the network.
    void stopSmbServer();

    test_support::TempDir place_;
    const std::string image_ = place_ / "drive.img";
    const std::string mountPoint_ = place_ / "drive";
    std::string root_ = mountPoint_;
    // The file that holds the SMB server's network open; empty without one.
    std::string network_;
    std::string loopDevice_;
    std::string serverPidFile_;
    bool mounted_ = false;
    std::optional<std::string> whyNot_;
};

const char* driveKindName(DriveKind kind);

}  // namespace reliability
