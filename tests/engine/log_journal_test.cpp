#include "engine/log_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/backup_log.h"
#include "tests/support/temp_dir.h"

namespace {

// What a killed run left: its log, and its journal of every line it made
// (entries of lane, part and line in the order they came).
struct FoldCase {
    const char* name;
    const char* log;  // nullptr: none
    const char* journal;
    const char* folded;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class LogJournalFold : public testing::TestWithParam<FoldCase> {};

constexpr const char* kJournal = "1 0 0 c\r\n0 1 0 b\r\n0 0 0 a\r\n1 1 0 e\r\n1 0 1 d\r\n";

TEST_P(LogJournalFold, PutsTheLinesTheLogLacksInTheirOrderOnce) {
    const FoldCase& c = GetParam();
    test_support::TempDir program;
    if (c.log) test_support::writeFile(engine::logPath(program.path()), c.log);
    test_support::writeFile(engine::logJournalPath(program.path()), c.journal);

    engine::foldLogJournal(program.path());
    EXPECT_EQ(test_support::readFile(engine::logPath(program.path())), c.folded);
    EXPECT_FALSE(std::filesystem::exists(test_support::hostPath(engine::logJournalPath(program.path()))));

    // A kill after the lines went in, before the journal was removed.
    test_support::writeFile(engine::logJournalPath(program.path()), c.journal);
    engine::foldLogJournal(program.path());
    EXPECT_EQ(test_support::readFile(engine::logPath(program.path())), c.folded) << "folded twice";
}

INSTANTIATE_TEST_SUITE_P(
    Kills, LogJournalFold,
    testing::Values(FoldCase{"NoLogYet", nullptr, kJournal, "a\r\nb\r\nc\r\nd\r\ne\r\n"},
                    FoldCase{"LogOfEarlierRuns", "old\r\n", kJournal, "old\r\na\r\nb\r\nc\r\nd\r\ne\r\n"},
                    FoldCase{"LogUpToAPlace", "old\r\na\r\nb\r\n", kJournal, "old\r\na\r\nb\r\nc\r\nd\r\ne\r\n"},
                    FoldCase{"LogWhole", "a\r\nb\r\nc\r\nd\r\ne\r\n", kJournal, "a\r\nb\r\nc\r\nd\r\ne\r\n"},
                    // The kill cut a write of the log short: that line is
                    // ended where it stops and follows whole.
                    FoldCase{"LogLineCutShort", "old\r\na\r\nb", kJournal, "old\r\na\r\nb\r\nb\r\nc\r\nd\r\ne\r\n"},
                    // A cut entry was never written to the log: it is left out.
                    FoldCase{"JournalEntryCutShort", "a\r\n", "0 1 0 b\r\n0 0 0 a\r\n1 0", "a\r\nb\r\n"}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

TEST(LogJournal, WithoutAJournalTheFoldLeavesTheLogAsItIs) {
    test_support::TempDir program;
    engine::foldLogJournal(program.path());
    EXPECT_FALSE(std::filesystem::exists(test_support::hostPath(engine::logPath(program.path()))));
}

}  // namespace
