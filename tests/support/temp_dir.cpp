#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/path_rules.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Write permission back on everything under `root`, so that a read-only
// entry (on Windows, a read-only file) does not stop its removal. What cannot
// be changed is left for the removal to report.
void makeWritable(const fs::path& root) {
    std::error_code ignored;
    // Each folder gets its permissions before the increment descends into it, so one that could
    // not be listed can be opened by then. An error in the increment ends the walk.
    for (fs::recursive_directory_iterator it(root, ignored), end; it != end; it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace

// The char8_t string makes the path read the bytes as UTF-8 on every host; a plain char string
// would be taken in the host's narrow encoding.
fs::path hostPath(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Six characters, as mkdtemp makes them: a longer name would widen
        // the folder lists of the window tests past their width.
        std::string name = "backup-test-";
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const fs::path candidate = fs::temp_directory_path() / name;
        // False means that the folder already exists, so another name is tried; other errors
        // throw. Only a folder created here is kept, so the destructor never removes one that was
        // there before.
        if (fs::create_directory(candidate)) {
            path_ = utf8Of(candidate);
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;  // a test that failed midway may leave odd entries; removal is best effort
    makeWritable(hostPath(path_));
    fs::remove_all(hostPath(path_), ignored);
}

void removeAll(const std::string& path) {
    makeWritable(hostPath(path));
    fs::remove_all(hostPath(path));
}

// With "\" as the separator, "a/b" under "C:\T" gives "C:\T\a\b".
std::string TempDir::operator/(const std::string& relative) const {
    const char separator = platform::separator(platform::hostStyle());
    std::string joined = relative;
    std::replace(joined.begin(), joined.end(), '/', separator);
    return path_ + separator + joined;
}

void makeFolders(const std::string& path) { fs::create_directories(hostPath(path)); }

void writeFile(const std::string& path, const std::string& content) {
    const fs::path p = hostPath(path);
    // A bare file name has no parent, and there is then no folder to create.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string numberedName(const std::string& prefix, int number, const std::string& suffix) {
    // Appended rather than prefix + std::to_string(...): GCC 12 sees a false
    // overlap in the latter when optimising (-Wrestrict).
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(hostPath(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void setModificationTime(const std::string& path, long seconds) {
    // The file clock may count from another epoch than the system clock, so the seconds are
    // converted, here and in modificationTime.
    const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
    fs::last_write_time(hostPath(path), std::chrono::file_clock::from_sys(when));
}

long modificationTime(const std::string& path) {
    std::error_code error;
    const fs::file_time_type when = fs::last_write_time(hostPath(path), error);
    // A missing file gives -1 rather than an exception, so a file dated one second before the
    // epoch looks the same.
    if (error) return -1;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(when).time_since_epoch())
            .count());
}

std::vector<std::string> temporariesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(hostPath(root))) {
        if (platform::isTemporaryName(utf8Of(entry.path().filename()))) found.push_back(utf8Of(entry.path()));
    }
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace test_support
