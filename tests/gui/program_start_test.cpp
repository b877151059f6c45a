/*
 * Checks what must hold before a run may start and how the program names itself to the desktop.
 * claimProgramFolder() either returns a lock, which holds the folder for as long as the caller
 * keeps it, or shows one message and returns nothing. Each test uses temporary folders, so no real
 * program folder is touched.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>

#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/program_folder.h"
#include "platform/file_lock.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/gui/window_fixture.h"
#include "gui/program_start.h"

namespace gui_test {
namespace {

using gui::claimProgramFolder;

// The lock is flock based: a second lock on the same file conflicts even
// within one process, so a run going is set up without a second program.
TEST(ProgramStart, ARunOnAHeldProgramFolderIsToldSoAndNotStarted) {
    test_support::TempDir folder;
    RecordedMessages messages;
    std::optional<platform::FileLock> first = claimProgramFolder(folder.path(), messages);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(messages.shown.empty());

    // `first` is still alive here, so this claim must fail.
    EXPECT_FALSE(claimProgramFolder(folder.path(), messages).has_value());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Another backup run is going with the program folder " + folder.path() +
                                          ". Start Backup again once it has ended.");
    EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");

    test_support::TempDir other;
    // The lock returned here is a temporary, released at the end of the statement.
    EXPECT_TRUE(claimProgramFolder(other.path(), messages).has_value()) << "another program folder is free";
    // Destroying the lock is what frees the folder; nothing else has to be called.
    first.reset();
    EXPECT_TRUE(claimProgramFolder(folder.path(), messages).has_value()) << "free again once the first has ended";
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(ProgramStart, ALockFileThatCannotBeOpenedIsShownAndNoRunStarts) {
    test_support::TempDir folder;
    const std::string lock = platform::programFile(folder.path(), engine::kLockFile);
    // A folder is made where the lock file belongs, so opening it as a file fails, for root as
    // well.
    test_support::makeFolders(lock);
    RecordedMessages messages;
    EXPECT_FALSE(claimProgramFolder(folder.path(), messages).has_value());
    ASSERT_EQ(messages.shown.size(), 1u);
    // The same failing attempt is made directly to get the host's own wording, so the test does
    // not depend on its language or system.
    const std::string refusal = test_support::descriptionOf([&] { platform::FileLock::tryAcquire(lock); });
    ASSERT_FALSE(refusal.empty());
    EXPECT_NE(messages.shown[0].text.find(refusal), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
}

#ifdef BACKUP_DESKTOP_ENTRY
// The window's class itself, as X11 reports it, is checked against the entry
// by tests/packaging/window_class_test.sh.
TEST(ProgramStart, TheProgramNamesItselfAfterItsMenuEntry) {
    gui::nameProgramForDesktop();
    const std::filesystem::path entry = BACKUP_DESKTOP_ENTRY;
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString() + ".desktop", entry.filename().string());
    std::ifstream file(entry);
    ASSERT_TRUE(file) << entry;
    std::string windowClass;
    for (std::string line; std::getline(file, line);) {
        // rfind() from position 0 matches only at the start of the line. The value is what follows
        // the first "=", so "StartupWMClass=abc" gives "abc"; with no such line it stays empty.
        if (line.rfind("StartupWMClass=", 0) == 0) windowClass = line.substr(line.find('=') + 1);
    }
    EXPECT_EQ(windowClass, QGuiApplication::applicationName().toStdString());
}
#endif

}  // namespace
}  // namespace gui_test
