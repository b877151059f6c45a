#pragma once

#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Writes `content` to `path`, creating its missing parent folders.
void writeFile(const std::string& path, const std::string& content);
// The whole content of a file; fails the test when it cannot be read.
std::string readFile(const std::string& path);
void makeFolders(const std::string& path);
// Sets a file's modification time to `seconds` since the epoch.
void setModificationTime(const std::string& path, long seconds);
long modificationTime(const std::string& path);
// The permission bits of `path` (set-id and sticky bits included), or -1
// when it cannot be looked at.
int permissionsOf(const std::string& path);

// While it lives, the process creates files and folders under `mask`.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned earlier_;
};

// The paths of the atomic files' temporaries anywhere under `root`, sorted.
std::vector<std::string> temporariesUnder(const std::string& root);

}  // namespace test_support
