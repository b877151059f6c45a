/*
 * Describes folder trees as strings that tests can compare, and generates file contents that are
 * the same for the same size and seed. snapshot() walks a tree and leaves the description of each
 * entry to entryOf().
 */
#include "tests/reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "engine/backup_log.h"
#include "tests/support/log_entries.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace reliability {

std::string entryOf(const std::string& path) {
    // The status is that of the link itself, so a link to a folder is described as a link, not as
    // a folder.
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return "link " + fs::read_symlink(path).string();
    if (fs::is_directory(status)) return "folder";
    return "file " + std::to_string(test_support::modificationTime(path)) + " " + test_support::readFile(path);
}

Tree snapshot(const std::string& root) {
    Tree tree;
    if (!fs::exists(fs::symlink_status(root))) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        tree[fs::relative(entry.path(), root).string()] = entryOf(entry.path().string());
    }
    return tree;
}

std::vector<std::string> logEntries(const std::string& programFolder) {
    return test_support::logEntries(programFolder + "/" + engine::kLogFile);
}

std::string pseudoRandomContent(std::size_t size, std::uint32_t seed) {
    std::string content(size, '\0');
    // Adding 1 keeps seed 0 from giving state 0, which the shifts and XORs below would never
    // leave: all its bytes would be zero.
    std::uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (char& c : content) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 24);
    }
    return content;
}

void printFigure(const std::string& line) { std::cout << "[ figures  ] " << line << std::endl; }

}  // namespace reliability
