#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/program_folder.h"
#include "tests/support/log_entries.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/progress_field.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/run_session.h"

namespace gui_test {
namespace {

using namespace std::chrono_literals;

void postClick(QWidget* button, int priority) {
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(button, new QMouseEvent(type, centre, global, Qt::LeftButton, held, Qt::NoModifier),
                                    priority);
    }
}

void postEscape(QWidget* window, int priority) {
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier), priority);
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of `size` bytes, all of them data: a sparse one would be copied as
// its few data blocks, in no time.
void writeDenseFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string piece(1 << 20, 'd');
    for (std::size_t written = 0; written < size; written += piece.size()) out << piece;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A folder with one drawing large enough that its copy takes a while and a
// small one.
class RunSessionTest : public WindowTest {
protected:
    RunSessionTest() {
        test_support::makeFolders(job);
        writeDenseFile(large, 128 << 20);
        test_support::writeFile(small, "small");
        test_support::makeFolders(target);
        writeSelection(target, {job});
    }

    std::vector<std::string> listed() { return control<gui::SortedListBox>("Form1", "List1")->entries(); }
    std::string log() { return engine::logPath(programFolder.path()); }
    std::string destination() { return platform::destinationFolder(style, target, job); }

    // What the user might do: start another run, clear the list, end the
    // program. Posted, so each is served wherever the window's thread is.
    void postInput(int priority) {
        postClick(control<QPushButton>("Form1", "Command1"), priority);
        postClick(control<QPushButton>("Form1", "Command3"), priority);
        postEscape(program.get(), priority);
    }

    // Makes the folder-list file impossible to write, once it has been read.
    void blockFolderListFile() {
        const std::string file = platform::programFile(programFolder.path(), engine::kFolderListFile);
        std::filesystem::remove(file);
        test_support::makeFolders(file);
    }

    std::string job = disk / "jobs/2001";
    std::string large = disk / "jobs/2001/large.dwg";
    std::string small = disk / "jobs/2001/small.dwg";
    std::string target = disk / "backup";
};

TEST_F(RunSessionTest, TheWindowServesEventsThroughTheCopyAndTheFlushAndDropsInputUntilTheSummary) {
#ifdef _WIN32
    // Under Wine, among the whole step's tests, the ticker meets the large
    // copy in only about half the runs; the same session is judged natively.
    GTEST_SKIP() << "the ticker's look at the large copy is not to be had reliably under Wine";
#endif
    std::atomic<bool> flushing = false;
    std::vector<std::vector<std::string>> logAtFlush;  // on the worker; read once it has ended
    flush = [&](const std::string&) {
        logAtFlush.push_back(test_support::logEntries(log()));
        flushing = true;
        std::this_thread::sleep_for(300ms);
        flushing = false;
        // The run is about to end and the window's thread is busy for a
        // moment, as the user clicks and presses Esc once more: that input
        // is queued behind the run's last word.
        QMetaObject::invokeMethod(
            program.get(),
            [this] {
                postInput(Qt::LowEventPriority);
                std::this_thread::sleep_for(200ms);
            },
            Qt::QueuedConnection);
    };
    startProgram();
    auto* text2 = control<QLineEdit>("Form1", "Text2");
    const QString largeText = QString::fromStdString(engine::progressText(large, destination()));
    const std::string largeLogged = large + " - Backup Successfull";

    int firesDuringCopy = 0;
    int firesDuringFlush = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (flushing) {
            if (firesDuringFlush++ == 0) postInput(Qt::NormalEventPriority);
        } else if (text2->text() == largeText && wholeFile(log()).find(largeLogged) == std::string::npos) {
            if (firesDuringCopy++ == 0) postInput(Qt::NormalEventPriority);
        }
    });
    ticker.start();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    QTest::qWait(100);  // anything still to come has come
    ticker.stop();

    EXPECT_GT(firesDuringCopy, 0) << "the large drawing's text shows while it is copied";
    EXPECT_GT(firesDuringFlush, 0);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});
    EXPECT_EQ(end.ends, 0);
    EXPECT_EQ(listed(), std::vector<std::string>{job});
    std::vector<std::string> logged = test_support::logEntries(log());
    std::sort(logged.begin(), logged.end());
    const std::vector<std::string> oneRun = {largeLogged, small + " - Backup Successfull"};
    EXPECT_EQ(logged, oneRun) << "one run, logged once";
    ASSERT_EQ(logAtFlush.size(), 1u);
    EXPECT_EQ(logAtFlush[0].size(), 2u) << "the flush comes after the last copy";

    // The same input, once the summary has given way, is taken.
    click("Form3", "Command1");
    postClick(control<QPushButton>("Form1", "Command3"), Qt::NormalEventPriority);
    postEscape(program.get(), Qt::NormalEventPriority);
    QCoreApplication::processEvents();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(end.ends, 1);
}

TEST_F(RunSessionTest, ARunFailureIsShownOnTheWindowsThreadWithInputTakenAndTheRunWaitsForIt) {
    std::filesystem::remove(large);
    startProgram();
    blockFolderListFile();
    QLineEdit probe;
    probe.show();
    bool onWindowsThread = false;
    bool copiedMeanwhile = true;
    messages.whileShown = [&] {
        onWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        QTest::keyClick(&probe, Qt::Key_A);
        // Taken only if the run went on while the box was up.
        std::this_thread::sleep_for(100ms);
        copiedMeanwhile = platform::pathExists(destination() + "small.dwg");
        // Served once the box is closed, while the run goes on.
        QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    };
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
    EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
    EXPECT_TRUE(onWindowsThread);
    EXPECT_EQ(probe.text(), "a") << "the key pressed while the box is up arrives; the one after it does not";
    EXPECT_FALSE(copiedMeanwhile) << "the run waits while the box is up";
    EXPECT_EQ(test_support::logEntries(log()), std::vector<std::string>{small + " - Backup Successfull"})
        << "and goes on once it is closed";
}

TEST_F(RunSessionTest, ASessionEndedWhileItsRunWaitsForTheWindowLetsTheRunFinish) {
    std::filesystem::remove(large);
    blockFolderListFile();
    gui::ProgressField progress(nullptr);
    bool finished = false;
    {
        gui::RunSession session({target, {job}, false}, services(), progress,
                                    [&](const engine::RunCounts&) { finished = true; });
        // The window's thread serves no event here: the run reaches its
        // failure and waits for a window that will never show it.
        std::this_thread::sleep_for(100ms);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(test_support::logEntries(log()), std::vector<std::string>{small + " - Backup Successfull"});
}

// The window's run copies as its services say: the program's defaults, or
// what a benchmark gives to time the copying alone.
TEST_F(RunSessionTest, TheRunTakesItsSettingsFromTheWindowsServices) {
    std::filesystem::remove(large);
    gui::ProgressField progress(nullptr);
    gui::WindowServices withSettings = services();
    std::atomic<int> copies{0};
    withSettings.runSettings.copy = [&](const std::string& source, const std::string& copy,
                                        platform::TargetFolder folder, platform::WriteBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        ++copies;
        platform::copyFile(source, copy, folder, platform::WriteBack::WithFlush, unchanged, settle);
    };
    bool finished = false;
    gui::RunSession session({target, {job}, false}, withSettings, progress,
                            [&](const engine::RunCounts&) { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_EQ(copies, 1);
}

// What nobody foresaw ends the run on its worker thread: told in a box, no
// summary, the window as before the click, and never the end of the program.
TEST_F(RunSessionTest, AnUnforeseenFaultOfTheRunIsToldAndTheWindowGoesOn) {
    std::filesystem::remove(large);
    flush = [](const std::string&) { throw std::logic_error("the flush fell over"); };
    startProgram();
    click("Form1", "Command1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 60000));

    EXPECT_EQ(messages.shown[0].text, "Cannot run the backup: the flush fell over");
    EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"}) << "no summary";
    // Input is taken again: the list can be cleared.
    click("Form1", "Command3");
    EXPECT_TRUE(listed().empty());
}

// A window merely open holds nothing; its Start Backup holds the program
// folder for the run alone, and one that finds another run going says so
// and leaves everything as it was.
TEST_F(RunSessionTest, StartBackupHoldsTheProgramFolderForItsRunAlone) {
    std::filesystem::remove(large);
    startProgram();
    EXPECT_TRUE(engine::lockProgramFolder(programFolder.path()).has_value()) << "an open window holds nothing";

    std::optional<platform::FileLock> otherRun = engine::lockProgramFolder(programFolder.path());
    ASSERT_TRUE(otherRun.has_value());
    const std::string savedTarget = test_support::readFile(platform::programFile(programFolder.path(), engine::kTargetFolderFile));
    const std::string progressBefore = control<QLineEdit>("Form1", "Text2")->text().toStdString();
    click("Form1", "Command1");
    QTest::qWait(100);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Another backup run is going with the program folder " + programFolder.path() +
                                          ". Start Backup again once it has ended.");
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
    EXPECT_EQ(messages.shown[0].icon, gui::MessageIcon::Critical);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(control<QLineEdit>("Form1", "Text2")->text().toStdString(), progressBefore);
    EXPECT_FALSE(platform::pathExists(destination()));
    EXPECT_FALSE(platform::pathExists(log()));
    EXPECT_EQ(test_support::readFile(platform::programFile(programFolder.path(), engine::kTargetFolderFile)), savedTarget);
    otherRun.reset();

    // Held while the run goes (here while it waits on a failure box), free
    // once it has ended.
    messages.shown.clear();
    blockFolderListFile();
    bool heldDuringTheRun = false;
    messages.whileShown = [&] { heldDuringTheRun = !engine::lockProgramFolder(programFolder.path()).has_value(); };
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_TRUE(heldDuringTheRun);
    EXPECT_TRUE(engine::lockProgramFolder(programFolder.path()).has_value());
    EXPECT_EQ(test_support::logEntries(log()), std::vector<std::string>{small + " - Backup Successfull"});
}

// The desktop's logout ends the program with SIGTERM: the run stops at its
// next file, and every copy made has its line in the log, whole.
TEST_F(RunSessionTest, AStopRequestEndsTheRunAtItsNextFileWithEveryCopyLogged) {
    std::filesystem::remove(large);
    std::vector<std::string> folders;
    for (int f = 0; f < 4; ++f) {
        const std::string folder = disk / ("many/" + std::to_string(f));
        test_support::makeFolders(folder);
        for (int i = 0; i < 100; ++i) {
            test_support::writeFile(disk / ("many/" + std::to_string(f) + "/D" + std::to_string(i) + ".dwg"), folder);
        }
        folders.push_back(folder);
    }
    gui::ProgressField progress(nullptr);
    bool finished = false;
    std::atomic<int> copied = 0;
    gui::WindowServices counted = services();
    counted.runSettings.copy = [&copied](const std::string& source, const std::string& copy,
                                         platform::TargetFolder folder, platform::WriteBack writeBack,
                                         platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
        ++copied;
    };
    {
        gui::RunSession session({target, folders, false}, counted, progress,
                                    [&](const engine::RunCounts&) { finished = true; },
                                    [&] { return copied >= 150 ? SIGTERM : 0; });
        for (int i = 0; i < 200 && copied < 150; ++i) QTest::qWait(10);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished) << "no summary for a program that is ending";
    std::size_t copies = 0;
    for (const std::string& folder : folders) {
        const std::string mirror = platform::destinationFolder(style, target, folder);
        if (!platform::pathExists(mirror)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(test_support::hostPath(mirror))) {
            ++copies;
            EXPECT_EQ(test_support::readFile(entry.path().string()), folder) << entry.path();
        }
    }
    EXPECT_GE(copies, 150u);
    EXPECT_LT(copies, 400u) << "the run stopped";
    EXPECT_EQ(test_support::logEntries(log()).size(), copies);
    EXPECT_TRUE(engine::lockProgramFolder(programFolder.path()).has_value());
}

}  // namespace
}  // namespace gui_test
