#pragma once

// Helpers shared by the reliability tests: what a folder tree holds, the
// backup log read back, and an observer that can disturb a run before a copy.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/backup_run.h"

namespace reliability {

// Every entry under a root, by its path relative to the root: "folder",
// "link <target>", or "file <mtime> <content>". A missing root holds nothing.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::string& root);

// The snapshot entry of one path, in the form snapshot() gives.
std::string entryOf(const std::string& path);

// The backup log of a program folder, as test_support::logEntries reads it.
std::vector<std::string> logEntries(const std::string& programFolder);

// Bytes that differ between seeds and at every position, so that a part of
// one file can never pass for another.
std::string pseudoRandomContent(std::size_t size, std::uint32_t seed);

// Records what a run reports; `beforeCopy` runs with each progress text,
// which the run hands over just before it copies that file.
class RecordingObserver : public engine::RunObserver {
public:
    void showProgress(const std::string& text) override;
    void reportRunFailure(const platform::Failure& failure) override;

    std::function<void(const std::string& progress)> beforeCopy;
    std::vector<std::string> progress;
    std::vector<platform::Failure> runFailures;
};

// Prints a figure line that the project's figures are copied from.
void printFigure(const std::string& line);

}  // namespace reliability
