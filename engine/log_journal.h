#pragma once

#include <string>

namespace engine {

// The log's journal beside it in the program folder: every line a run has
// made, as it comes, in any order, each with its place in the log's order
// (OrderedLog::Lines::journal), until the run has written every line to the
// log. A run killed with lines still held back leaves it; the next run, or
// the next look at the log, puts those lines into the log in their order.
// The journal only ever holds every line of the run that the log holds,
// so a second fold adds nothing.
inline constexpr const char* kLogJournalFile = "VelMora.log.journal";

std::string logJournalPath(const std::string& programFolder);

// Appends `entries` (journal entries, each ended by CR LF) to the journal,
// creating it. Throws Failure, as one of writing to the log.
void appendToLogJournal(const std::string& programFolder, const std::string& entries);

// Removes the journal once every line is in the log. Throws Failure.
void removeLogJournal(const std::string& programFolder);

// Appends to the log, in their order, the lines of a killed run's journal
// that the log lacks (those after its last line; all of them when that line
// is not the run's), and removes the journal. A line the kill cut short at
// the log's end is ended there and follows whole. Does nothing without a
// journal. Only while no run is going in the program folder: the caller
// holds its lock. Throws Failure, as one of writing to the log, and then
// leaves the journal for a later fold.
void foldLogJournal(const std::string& programFolder);

}  // namespace engine
