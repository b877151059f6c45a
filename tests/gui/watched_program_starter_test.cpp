/*
 * Starts real child processes through gui::WatchedProgramStarter and checks what reaches the
 * message boxes once they end. The fixture's tests start a shell line, serve Qt events until no
 * opener is left, then read the recorded messages. The last test goes without the fixture because
 * its starter must be destroyed while the opener still runs.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "platform/file_ops.h"
#include "tests/support/temp_dir.h"
#include "tests/gui/window_fixture.h"
#include "gui/desktop/watched_program_starter.h"

namespace gui_test {
namespace {

// The openers here are shell lines standing for xdg-open; the last argument
// is what each was given to open.
class WatchedProgramStarterTest : public ::testing::Test {
protected:
    // After `sh -c line` the next word becomes $0, so the second "sh" is a name and the log path
    // is $1.
    void open(const std::string& line) { starter.start({"sh", "-c", line, "sh", "/logs/VelMora.log"}); }
    // Until every opener started has ended and been told about.
    [[nodiscard]] bool allEnded() {
        // Relies on each running opener being a QProcess child of the starter; false after 30
        // seconds.
        return QTest::qWaitFor([this] { return starter.findChildren<QProcess*>().isEmpty(); }, 30000);
    }
    // Declared before the starter that is given it, so it is also destroyed after it.
    RecordedMessages messages;
    gui::WatchedProgramStarter starter{messages};
};

TEST_F(WatchedProgramStarterTest, AnOpenerThatFailsIsToldInABox) {
    // The last line on stderr is the reason shown; with none, the exit status or the signal is. $$
    // is the shell's own process id.
    const std::pair<const char*, const char*> cases[] = {
        {"echo first >&2; echo 'xdg-open: no method available for opening' >&2; exit 3",
         "Cannot open '/logs/VelMora.log': xdg-open: no method available for opening"},
        {"exit 4", "Cannot open '/logs/VelMora.log': sh ended with status 4"},
        {"kill -9 $$", "Cannot open '/logs/VelMora.log': sh ended by a signal"},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        // The cases share one fixture, so earlier messages would break the count of one below.
        messages.shown.clear();
        open(line);
        ASSERT_TRUE(allEnded());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, text);
        EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
        EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
    }
}

TEST_F(WatchedProgramStarterTest, AnOpenerThatSucceedsIsNotHeardFrom) {
    // Text on stderr is no failure by itself; status 0 keeps it quiet.
    open("echo 'a note' >&2; exit 0");
    ASSERT_TRUE(allEnded());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WatchedProgramStarterTest, AnOpenerThatCannotStartThrowsAsTheHostsStarterDoes) {
    try {
        starter.start({"/nonexistent/opener", "/logs/VelMora.log"});
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the system's reason open.
        EXPECT_EQ(failure.message().rfind("Cannot start '/nonexistent/opener': ", 0), 0u) << failure.message();
    }
    EXPECT_THROW(starter.start({}), platform::Failure);
    EXPECT_TRUE(starter.findChildren<QProcess*>().isEmpty());
}

TEST(WatchedProgramStarter, AnOpenerStillRunningWhenTheProgramEndsIsLeftToRun) {
    const test_support::TempDir folder;
    const std::string opened = folder / "opened";
    RecordedMessages messages;
    {
        // The inner scope destroys the starter during the one-second sleep, so the file can appear
        // only if the shell outlives it.
        gui::WatchedProgramStarter starter(messages);
        starter.start({"sh", "-c", "sleep 1; echo done >\"$1\"", "sh", opened});
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform::pathExists(opened); }, 30000));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace gui_test
