/*
 * Forks two child processes that each save their own list of 2000 folders into one program folder
 * 100 times, while the parent keeps reading the list file until both have ended. Each read must
 * equal one of the two lists exactly, and so must the list loaded at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/selection.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::kFolderListFile;
using test_support::TempDir;

// Two programs saving into one program folder at once: whoever wins, the
// file reads as one selection, whole, at every moment.
TEST(SelectionSave, TwoProgramsSavingAtOnceLeaveOneWholeSelection) {
    TempDir program;
    const auto selection = [](const std::string& name) {
        std::vector<std::string> folders;
        for (int i = 0; i < 2000; ++i) folders.push_back("/jobs/" + name + "/" + std::to_string(i));
        return folders;
    };
    const std::vector<std::string> one = selection("one"), two = selection("two");
    // Saved once before the forks, so that the earliest reads already find a whole list instead of
    // a missing file.
    engine::saveSourceFolders(program.path(), one);

    std::vector<pid_t> savers;
    for (const std::vector<std::string>* folders : {&one, &two}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            try {
                for (int i = 0; i < 100; ++i) engine::saveSourceFolders(program.path(), *folders);
            } catch (const platform::Failure&) {
                code = 1;
            }
            // _exit leaves the child here without running destructors, so it neither destroys its
            // copy of the TempDir nor goes on into the parent's half of the test.
            _exit(code);
        }
        savers.push_back(pid);
    }
    int reads = 0, torn = 0;
    for (std::size_t running = savers.size(); running > 0;) {
        const std::vector<std::string> read = platform::readLines(program / kFolderListFile);
        ++reads;
        if (read != one && read != two) ++torn;
        for (pid_t& pid : savers) {
            int status = 0;
            // WNOHANG makes waitpid return 0 while a child still runs, so the reading goes on. A
            // reaped child's pid is set to 0 and not waited for again.
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::vector<std::string> last = engine::loadSourceFolders(program.path());
    EXPECT_TRUE(last == one || last == two);
}

}  // namespace
