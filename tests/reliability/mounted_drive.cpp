#include "tests/reliability/mounted_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace reliability {

namespace {

// The tool's full path, from PATH and the system folders that a non-login
// shell may leave out of it; empty when it is nowhere.
std::string toolPath(const std::string& tool) {
    std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    folders += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        const std::string path = folder + "/" + tool;
        if (!folder.empty() && ::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Runs a tool; returns what went wrong, or nothing when it exited 0.
std::optional<std::string> runTool(std::vector<std::string> arguments, std::string* out = nullptr) {
    const std::string path = toolPath(arguments[0]);
    if (path.empty()) return arguments[0] + " is not installed";
    arguments[0] = path;
    const test_support::ProgramResult result = test_support::runProgram(arguments);
    if (out != nullptr) *out = result.out;
    if (result.exitCode == 0) return std::nullopt;
    return arguments[0] + " exited " + std::to_string(result.exitCode) + ": " + result.err;
}

}  // namespace

const char* driveKindName(DriveKind kind) {
    switch (kind) {
        case DriveKind::ExFat: return "exFAT";
        case DriveKind::Fat32: return "FAT32";
        case DriveKind::Ntfs: return "NTFS";
        case DriveKind::NetworkShare: return "NetworkShare";
        case DriveKind::SmbShare: return "SmbShare";
    }
    return "?";
}

MountedDrive::MountedDrive(DriveKind kind) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a drive image needs root";
    } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot_ = "this machine has no /dev/fuse";
    } else {
        mount(kind);
    }
}

void MountedDrive::mount(DriveKind kind) {
    test_support::makeFolders(mountPoint_);
    if (auto failed = runTool({"truncate", "-s", "96M", image_})) {
        whyNot_ = *failed;
        return;
    }
    std::optional<std::string> failed;
    switch (kind) {
        case DriveKind::ExFat:
            // The FUSE driver of exFAT opens only a block device.
            failed = runTool({"mkfs.exfat", image_});
            if (!failed) failed = runTool({"losetup", "--find", "--show", image_}, &loopDevice_);
            if (!failed) {
                loopDevice_.erase(loopDevice_.find_last_not_of("\n") + 1);
                failed = runTool({"mount.exfat-fuse", loopDevice_, mountPoint_});
            }
            break;
        case DriveKind::Fat32:
            failed = runTool({"mkfs.fat", "-F", "32", image_});
            if (!failed) failed = runTool({"fusefat", "-o", "rw+", image_, mountPoint_});
            break;
        case DriveKind::Ntfs:
            failed = runTool({"mkntfs", "--quick", "--force", image_});
            if (!failed) failed = runTool({"ntfs-3g", image_, mountPoint_});
            break;
        case DriveKind::NetworkShare:
            failed = mountShare();
            break;
        case DriveKind::SmbShare:
            failed = mountSmbShare();
            break;
    }
    if (failed) {
        whyNot_ = "cannot mount a " + std::string(driveKindName(kind)) + " drive: " + *failed;
        return;
    }
    mounted_ = true;
}

// An SSH server of the test's own on a port of the loopback address, with
// keys made for it, serving a folder of the test's to sshfs.
std::optional<std::string> MountedDrive::mountShare() {
    const std::string keys = place_ / "keys";
    const std::string share = place_ / "share";
    test_support::makeFolders(keys);
    test_support::makeFolders(share);
    for (const char* key : {"host", "user"}) {
        if (auto failed = runTool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", keys + "/" + key})) return failed;
    }
    std::filesystem::copy_file(keys + "/user.pub", keys + "/authorized");
    // The server's folder for its unprivileged child.
    std::filesystem::create_directories("/run/sshd");
    serverPidFile_ = keys + "/server.pid";
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string port = std::to_string(std::uniform_int_distribution<int>(20000, 60000)(random));
        test_support::writeFile(keys + "/config",
                                "ListenAddress 127.0.0.1\nPort " + port + "\nHostKey " + keys + "/host\n" +
                                    "AuthorizedKeysFile " + keys + "/authorized\nPidFile " + serverPidFile_ +
                                    "\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n" +
                                    "StrictModes no\nUsePAM no\nSubsystem sftp internal-sftp\n");
        // A port another program holds makes the server end at once.
        if (runTool({"sshd", "-f", keys + "/config", "-E", keys + "/server.log"})) continue;
        return runTool({"sshfs", "-p", port, "-o",
                        "IdentityFile=" + keys + "/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes",
                        "root@127.0.0.1:" + share, mountPoint_});
    }
    return "no SSH server could be started on the loopback address";
}

// An SMB server of the test's own: smbd, in a network of its own (so that
// its port 445 on 127.0.0.1 is nobody else's, whatever else runs on the
// machine), serving a folder of the test's to guests; mounted with
// smbnetfs, which reads its settings from a home folder of the test's.
std::optional<std::string> MountedDrive::mountSmbShare() {
    const std::string server = place_ / "smb";
    const std::string share = server + "/share";
    const std::string home = server + "/home";
    for (const char* folder : {"share", "private", "lock", "state", "cache", "pid", "ncalrpc", "log", "home/.smb"}) {
        test_support::makeFolders(server + "/" + folder);
    }
    // Guests reach it as nobody; what they make there is root's.
    ::chmod(share.c_str(), 0777);
    // Its state in folders of the test's, and the share for guests alone.
    const std::string settings =
        "[global]\nserver role = standalone server\nmap to guest = Bad User\n"
        "smb ports = 445\ninterfaces = 127.0.0.1\nbind interfaces only = yes\n"
        "load printers = no\nprintcap name = /dev/null\ndisable spoolss = yes\n"
        "private dir = " + server + "/private\nncalrpc dir = " + server + "/ncalrpc\n" +
        "lock directory = " + server + "/lock\nstate directory = " + server + "/state\n" +
        "cache directory = " + server + "/cache\npid directory = " + server + "/pid\n" +
        "log file = " + server + "/log/log.%m\n[share]\npath = " + share +
        "\nguest ok = yes\nguest only = yes\nread only = no\nforce user = root\n";
    test_support::writeFile(server + "/smb.conf", settings);
    test_support::writeFile(home + "/.smb/smbnetfs.conf", "auth \"guest\" \"\"\nhost 127.0.0.1 visible=true\n");
    // smbnetfs takes its password lines only from a file closed to others.
    ::chmod((home + "/.smb/smbnetfs.conf").c_str(), 0600);

    const std::string network = server + "/network";
    test_support::writeFile(network, "");
    if (auto failed = runTool({"unshare", "--net=" + network, "true"})) {
        return "no network of its own for the SMB server: " + *failed;
    }
    network_ = network;
    const std::string inNetwork = "--net=" + network;
    if (auto failed = runTool({"nsenter", inNetwork, "ip", "link", "set", "lo", "up"})) return failed;
    if (auto failed = runTool({"nsenter", inNetwork, toolPath("smbd"), "-s", server + "/smb.conf", "-D"})) {
        return failed;
    }
    // smbnetfs finds the share of a server it is told of, by its address.
    root_ = mountPoint_ + "/127.0.0.1/share";
    if (auto failed = runTool({"env", "HOME=" + home, "nsenter", inNetwork, toolPath("smbnetfs"), mountPoint_, "-o",
                               "smb_query_browsers=false"})) {
        return failed;
    }
    // The server takes a moment to listen after it has started, and smbnetfs
    // to reach the share.
    if (answers()) return std::nullopt;
    return "the SMB server's share never showed at " + root_ + ": port 445 not to be had?";
}

bool MountedDrive::answers() const {
    // A folder can be made there once it does (a look at a name meanwhile
    // is an I/O error).
    const std::string probe = root_ + "/.answers";
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::mkdir(probe.c_str(), 0700) == 0 && ::rmdir(probe.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void MountedDrive::stopSmbServer() {
    struct stat network {};
    if (::stat(network_.c_str(), &network) != 0) return;
    // Every process in the network is the server's: smbd, its helpers and
    // the samba-dcerpcd it starts.
    for (int round = 0; round < 50; ++round) {
        bool left = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            struct stat ns {};
            if (::stat((entry.path() / "ns/net").c_str(), &ns) != 0 || ns.st_ino != network.st_ino) continue;
            left = true;
            ::kill(std::stoi(pid), round < 30 ? SIGTERM : SIGKILL);
        }
        if (!left) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    runTool({"umount", network_});
}

MountedDrive::~MountedDrive() {
    if (mounted_) {
        // A FUSE driver may still be busy for a moment after the test's last
        // file closed.
        for (int attempt = 0; attempt < 50 && runTool({"umount", mountPoint_}); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!loopDevice_.empty()) runTool({"losetup", "--detach", loopDevice_});
    if (!serverPidFile_.empty() && std::filesystem::exists(serverPidFile_)) {
        ::kill(std::stoi(test_support::readFile(serverPidFile_)), SIGTERM);
    }
    if (!network_.empty()) stopSmbServer();
}

}  // namespace reliability
