// Two programs saving into one program folder at once: whoever wins, the
// file reads as one selection, whole, at every moment.
#include <gtest/gtest.h>

#include <optional>

#include "engine/selection.h"
#include "platform/text_file.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/win32/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using reliability::ChildProcess;

TEST(SelectionSaveWin32, TwoProgramsSavingAtOnceLeaveOneWholeSelection) {
    test_support::TempDir program;
    const std::vector<std::string> one = reliability::selectionNamed("one"), two = reliability::selectionNamed("two");
    // Saved before either child starts, so that the first read already finds a whole selection,
    // namely one.
    engine::saveSourceFolders(program.path(), one);

    const reliability::NamedEvent gate;
    std::optional<ChildProcess> savers[2];
    // READY goes in at 3, after PROGRAM, NAME and TIMES. Each constructor returns once its child
    // has set READY, so neither child saves before the gate opens.
    savers[0].emplace("save", std::vector<std::string>{program.path(), "one", "100"}, 3, &gate);
    savers[1].emplace("save", std::vector<std::string>{program.path(), "two", "100"}, 3, &gate);
    // The event is manual-reset, so this one call lets both children through, even one that begins
    // its wait only afterwards.
    SetEvent(gate.handle());
    const HANDLE both[] = {savers[0]->handle(), savers[1]->handle()};
    int reads = 0, torn = 0, unreadable = 0;
    // A timeout of 0 only asks whether both have ended, so reading goes on for as long as at least
    // one still runs.
    while (WaitForMultipleObjects(2, both, TRUE, 0) == WAIT_TIMEOUT) {
        try {
            const std::vector<std::string> read = platform::readLines(program / engine::kFolderListFile);
            ++reads;
            if (read != one && read != two) ++torn;
        } catch (const platform::Failure& failure) {
            ++unreadable;
            ADD_FAILURE() << failure.what();
        }
    }
    EXPECT_EQ(savers[0]->wait(), 0u) << "a save failed";
    EXPECT_EQ(savers[1]->wait(), 0u) << "a save failed";
    reliability::printFigure("selection saved 200 times by two programs at once: " + std::to_string(reads) +
                             " reads, torn " + std::to_string(torn) + ", refused " + std::to_string(unreadable));
    // Without a single successful read, a torn count of zero would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";
    const std::vector<std::string> last = engine::loadSourceFolders(program.path());
    EXPECT_TRUE(last == one || last == two);
}

}  // namespace
