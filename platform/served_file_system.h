#pragma once

#include <string>

namespace platform {

// Whether the file calls under `folder` (or, while it does not exist yet,
// under the nearest folder above it that does) are answered by a server or
// by a program of the file system's own rather than by the kernel on a
// device of this machine: a network file system (NFS, SMB, 9p, AFS, Ceph;
// on Windows a remote drive or a UNC path) or a FUSE file system on no
// block device (sshfs, smbnetfs). There a copy spends its time waiting for
// answers, not on a core. False where it cannot be told. Never throws.
bool isServedFileSystem(const std::string& folder) noexcept;

}  // namespace platform
