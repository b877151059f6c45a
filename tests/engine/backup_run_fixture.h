#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "tests/support/log_entries.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace backup_run_test {

// The names directly in `folder`, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test_support::hostPath(folder))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// `name` in `folder`, joined by the host's separator.
inline std::string in(const std::string& folder, const std::string& name) {
    return folder + platform::separator(platform::hostStyle()) + name;
}

// A program folder, and a work folder with sources and a target, in the
// host's own path form.
class BackupRun : public testing::Test {
protected:
    engine::RunCounts run(std::vector<std::string> folders, bool allFileTypes = false) {
        return engine::runBackup({target, std::move(folders), allFileTypes}, program.path(), observer,
                                 platform::flushFileSystem);
    }

    // The folder that mirrors an absolute source folder under the target.
    std::string mirror(const std::string& source) const {
        return platform::destinationFolder(platform::hostStyle(), target, source);
    }

    // A source folder under the work folder holding a drawing of each name.
    std::string sourceWith(const std::string& relative, std::initializer_list<const char*> drawings) const {
        const std::string folder = work / relative;
        test_support::makeFolders(folder);
        for (const char* name : drawings) test_support::writeFile(work / (relative + "/" + name), std::string("drawing ") + name);
        return folder;
    }

    // The log's lines without their stamps, sorted (a listing's order is the
    // file system's).
    std::vector<std::string> logEntries() const {
        std::vector<std::string> entries = test_support::logEntries(engine::logPath(program.path()));
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    test_support::TempDir program;
    test_support::TempDir work;
    const std::string target = work / "target";
    test_support::RecordingObserver observer;
};

// A run whose selection files or log cannot be written: one run-level
// failure, and every file still backed up. The cases that each host can make
// are instantiated beside its tests.
struct RunFailureCase {
    const char* name;
    std::function<std::string(const test_support::TempDir& program)> programFolder;  // prepares it and returns it
};

inline void PrintTo(const RunFailureCase& c, std::ostream* os) { *os << c.name; }
inline std::string runFailureCaseName(const testing::TestParamInfo<RunFailureCase>& info) { return info.param.name; }

class BackupRunFailure : public BackupRun, public testing::WithParamInterface<RunFailureCase> {};

}  // namespace backup_run_test
