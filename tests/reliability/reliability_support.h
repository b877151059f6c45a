#pragma once

// Helpers shared by the reliability tests: what a folder tree holds, the
// backup log read back, and contents that tell files apart.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// Prints a figure line that the project's figures are copied from.
void printFigure(const std::string& line);

}  // namespace reliability
