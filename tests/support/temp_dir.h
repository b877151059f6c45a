#pragma once

#include <filesystem>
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
    // path(), the host's separator, and `relative` with each "/" in it
    // turned into that separator.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// The path named by the UTF-8 text `path`, as std::filesystem takes it.
std::filesystem::path hostPath(const std::string& path);

// Removes `path` and everything under it, read-only entries included.
// Throws std::filesystem::filesystem_error when something cannot be removed.
void removeAll(const std::string& path);

// Writes `content` to `path`, creating its missing parent folders.
void writeFile(const std::string& path, const std::string& content);
// The whole content of a file; fails the test when it cannot be read.
std::string readFile(const std::string& path);
void makeFolders(const std::string& path);
// Sets a file's modification time to `seconds` since the epoch.
void setModificationTime(const std::string& path, long seconds);
long modificationTime(const std::string& path);
// `prefix`, `number` in decimal, then `suffix`: "D7.DWG" of ("D", 7, ".DWG").
std::string numberedName(const std::string& prefix, int number, const std::string& suffix = "");
// The paths of the atomic files' temporaries anywhere under `root`, sorted.
std::vector<std::string> temporariesUnder(const std::string& root);

}  // namespace test_support
