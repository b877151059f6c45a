#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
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

// Behind every event queued already, whatever its priority.
constexpr int kLowestPriority = std::numeric_limits<int>::min();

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

// A folder with two drawings: a large one, which a test may hold in its
// copy, and a small one.
class RunSessionTest : public WindowTest {
protected:
    RunSessionTest() {
        test_support::makeFolders(job);
        test_support::writeFile(large, std::string(1 << 20, 'd'));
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
    // The worker stays in the large copy, and then in the flush, until the
    // window's thread has been seen serving a timer there a few times, the
    // large drawing's text shown meanwhile: however fast or slow the disk,
    // the look cannot miss them.
    enum class Stage { Elsewhere, InTheLargeCopy, InTheFlush };
    std::mutex stageMutex;
    std::condition_variable looked;
    Stage stage = Stage::Elsewhere;
    int looks = 0;
    const auto stayUntilLookedAt = [&](Stage here) {
        std::unique_lock lock(stageMutex);
        stage = here;
        looks = 0;
        looked.wait(lock, [&] { return looks >= 3; });
        stage = Stage::Elsewhere;
    };
    runSettings.workers = 1;  // the progress shows the large drawing alone while it is copied
    runSettings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                           platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                           std::chrono::milliseconds settle) {
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
        if (source == large) stayUntilLookedAt(Stage::InTheLargeCopy);
    };
    std::vector<std::vector<std::string>> logAtFlush;  // on the worker; read once it has ended
    flush = [&](const std::string& target) {
        logAtFlush.push_back(test_support::logEntries(log()));
        platform::flushFileSystem(target);
        stayUntilLookedAt(Stage::InTheFlush);
        // The run is about to end as the user clicks and presses Esc once
        // more, while the window's thread is busy: that input is queued
        // behind the run's last word.
        QMetaObject::invokeMethod(
            program.get(), [this] { postInput(Qt::LowEventPriority); }, Qt::QueuedConnection);
    };
    startProgram();
    auto* text2 = control<QLineEdit>("Form1", "Text2");
    const QString largeText = QString::fromStdString(engine::progressText(large, destination()));
    const std::string largeLogged = large + " - Backup Successfull";

    int firesDuringCopy = 0;
    int firesDuringFlush = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        std::lock_guard lock(stageMutex);
        if (stage == Stage::InTheFlush) {
            if (firesDuringFlush++ == 0) postInput(Qt::NormalEventPriority);
        } else if (stage == Stage::InTheLargeCopy && text2->text() == largeText) {
            if (firesDuringCopy++ == 0) postInput(Qt::NormalEventPriority);
        } else {
            return;
        }
        ++looks;
        looked.notify_one();
    });
    ticker.start();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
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

// The moments of a run's last stretch at which the user may give input.
enum class Moment { AfterTheLastCopy, DuringTheFlush, AsTheSummaryOpens };
// How it reaches the window's thread: handled there at that very moment,
// queued behind all that is queued already, or queued so by a call that is
// itself queued (the window's thread was busy as the user gave it).
enum class Delivery { AtOnce, QueuedLast, QueuedInTurn };
// What the user does; the keys go where the window's focus is, on the main
// window's Start Backup.
enum class Gesture {
    ClickOnStartBackup,
    SpaceOnStartBackup,
    EnterOnStartBackup,
    StartBackupsAccessKey,
    ClickOnClearList,
    Esc,
    EnterOnTheSummary,
    // A screen reader's press, which comes as no input event.
    PressActionOfStartBackup,
    PressActionOfClearList,
    PressActionOfCancel,
};

struct LastMomentCase {
    Moment moment;
    Delivery delivery;
    Gesture gesture;
};

std::string caseName(const LastMomentCase& given) {
    const char* const moments[] = {"AfterTheLastCopy", "DuringTheFlush", "AsTheSummaryOpens"};
    const char* const deliveries[] = {"AtOnce", "QueuedLast", "QueuedInTurn"};
    const char* const gestures[] = {"ClickOnStartBackup", "SpaceOnStartBackup", "EnterOnStartBackup",
                                    "StartBackupsAccessKey", "ClickOnClearList", "Esc", "EnterOnTheSummary",
                                    "PressActionOfStartBackup", "PressActionOfClearList", "PressActionOfCancel"};
    return std::string(gestures[static_cast<int>(given.gesture)]) + "_" + moments[static_cast<int>(given.moment)] +
           "_" + deliveries[static_cast<int>(given.delivery)];
}

void PrintTo(const LastMomentCase& given, std::ostream* out) { *out << caseName(given); }

std::vector<LastMomentCase> lastMomentCases() {
    std::vector<LastMomentCase> cases;
    for (Moment moment : {Moment::AfterTheLastCopy, Moment::DuringTheFlush, Moment::AsTheSummaryOpens}) {
        for (Delivery delivery : {Delivery::AtOnce, Delivery::QueuedLast, Delivery::QueuedInTurn}) {
            for (Gesture gesture : {Gesture::ClickOnStartBackup, Gesture::SpaceOnStartBackup,
                                    Gesture::EnterOnStartBackup, Gesture::StartBackupsAccessKey,
                                    Gesture::ClickOnClearList, Gesture::Esc}) {
                cases.push_back({moment, delivery, gesture});
            }
        }
    }
    // The summary is there to be answered only once it opens.
    cases.push_back({Moment::AsTheSummaryOpens, Delivery::AtOnce, Gesture::EnterOnTheSummary});
    cases.push_back({Moment::AsTheSummaryOpens, Delivery::QueuedLast, Gesture::EnterOnTheSummary});
    cases.push_back({Moment::AsTheSummaryOpens, Delivery::QueuedInTurn, Gesture::EnterOnTheSummary});
    // Told to the window at once, over its own connection to the desktop.
    for (Gesture press :
         {Gesture::PressActionOfStartBackup, Gesture::PressActionOfClearList, Gesture::PressActionOfCancel}) {
        for (Moment moment : {Moment::AfterTheLastCopy, Moment::DuringTheFlush, Moment::AsTheSummaryOpens}) {
            cases.push_back({moment, Delivery::AtOnce, press});
        }
        cases.push_back({Moment::AsTheSummaryOpens, Delivery::QueuedLast, press});
    }
    return cases;
}

// Calls `act` on the window's thread as the summary is shown.
class SummaryOpening : public QObject {
public:
    explicit SummaryOpening(std::function<void()> act) : act_(std::move(act)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SummaryOpening() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "Form3" && act_) {
            std::exchange(act_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> act_;
};

void postKey(QWidget* receiver, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QCoreApplication::postEvent(receiver, new QKeyEvent(type, key, modifiers, text), kLowestPriority);
    }
}

// The buttons a screen reader's press is given to: Start Backup, Clear List, Cancel.
constexpr const char* kPressedButtons[] = {"Command1", "Command3", "Command2"};

// Whether no press given is still to click.
bool buttonsReleased() {
    return std::none_of(std::begin(kPressedButtons), std::end(kPressedButtons),
                        [](const char* name) { return control<QPushButton>("Form1", name)->isDown(); });
}

// Gives the input of `gesture` to the window that takes it, as `delivery`
// says.
void give(Gesture gesture, Delivery delivery) {
    if (delivery == Delivery::QueuedInTurn) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [gesture] { give(gesture, Delivery::QueuedLast); }, Qt::QueuedConnection);
        return;
    }
    QWidget* focus = findWindow(gesture == Gesture::EnterOnTheSummary ? "Form3" : "Form1")->focusWidget();
    ASSERT_NE(focus, nullptr);
    const auto key = [&](Qt::Key pressed, Qt::KeyboardModifiers modifiers, const char* text) {
        if (delivery == Delivery::AtOnce) {
            QTest::keyClick(focus, pressed, modifiers);
        } else {
            postKey(focus, pressed, modifiers, QString::fromLatin1(text));
        }
    };
    const auto mouse = [&](const char* button) {
        auto* pressed = control<QPushButton>("Form1", button);
        if (delivery == Delivery::AtOnce) {
            QTest::mouseClick(pressed, Qt::LeftButton);
        } else {
            postClick(pressed, kLowestPriority);
        }
    };
    switch (gesture) {
    case Gesture::ClickOnStartBackup: return mouse("Command1");
    case Gesture::SpaceOnStartBackup: return key(Qt::Key_Space, Qt::NoModifier, " ");
    case Gesture::EnterOnStartBackup:
    case Gesture::EnterOnTheSummary: return key(Qt::Key_Return, Qt::NoModifier, "\r");
    case Gesture::StartBackupsAccessKey: return key(Qt::Key_S, Qt::AltModifier, "s");
    case Gesture::ClickOnClearList: return mouse("Command3");
    case Gesture::Esc: return key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    case Gesture::PressActionOfStartBackup:
    case Gesture::PressActionOfClearList:
    case Gesture::PressActionOfCancel: {
        const char* const name =
            kPressedButtons[static_cast<int>(gesture) - static_cast<int>(Gesture::PressActionOfStartBackup)];
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(control<QPushButton>("Form1", name));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->actionInterface(), nullptr);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Its click comes a moment later: at once means at the same moment
        // still, queued means whenever it comes.
        if (delivery == Delivery::AtOnce) {
            ASSERT_TRUE(QTest::qWaitFor(buttonsReleased, 60000));
        }
        return;
    }
    }
}

class LastMomentInputTest : public RunSessionTest, public ::testing::WithParamInterface<LastMomentCase> {
protected:
    // The window as the user left it to start the run, by the keyboard alone:
    // Start Backup focused, the window active, so its access keys work.
    void startWithStartBackupFocused() {
        startProgram();
        program->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(program.get()));
        control<QPushButton>("Form1", "Command1")->setFocus();
    }

    // Once a run the user may have started has ended as well: its worker,
    // or the one of a run started in its place, holds the program folder.
    void serveEverythingToCome() {
        ASSERT_TRUE(QTest::qWaitFor(buttonsReleased, 60000)) << "a press given has clicked";
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine::lockProgramFolder(programFolder.path()).has_value(); }, 60000));
        QCoreApplication::sendPostedEvents();
    }

    std::atomic<int> copiesMade = 0;
};

TEST_P(LastMomentInputTest, InputGivenInTheRunsLastMomentIsDroppedNeverReplayed) {
    const LastMomentCase given = GetParam();
    // On the window's thread, while the worker waits: the moment is the
    // worker's, and nothing the worker does comes between.
    const auto giveFromTheWorker = [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { give(given.gesture, given.delivery); }, Qt::BlockingQueuedConnection);
    };
    runSettings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                           platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                           std::chrono::milliseconds settle) {
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
        if (++copiesMade == 2 && given.moment == Moment::AfterTheLastCopy) giveFromTheWorker();
    };
    flush = [&](const std::string& target) {
        platform::flushFileSystem(target);
        if (given.moment == Moment::DuringTheFlush) giveFromTheWorker();
    };
    SummaryOpening opening([&] {
        if (given.moment == Moment::AsTheSummaryOpens) give(given.gesture, given.delivery);
    });
    startWithStartBackupFocused();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    serveEverythingToCome();

    EXPECT_EQ(copiesMade, 2) << "one run";
    EXPECT_EQ(test_support::logEntries(log()).size(), 2u);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});
    EXPECT_EQ(end.ends, 0);
    EXPECT_EQ(listed(), std::vector<std::string>{job});

    // The same input, once the summary is up, is taken: it is no input that
    // nothing would answer anyway.
    if (given.gesture == Gesture::EnterOnTheSummary) {
        give(given.gesture, Delivery::AtOnce);
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        return;
    }
    click("Form3", "Command1");
    program->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.get()));
    control<QPushButton>("Form1", "Command1")->setFocus();
    give(given.gesture, Delivery::AtOnce);
    switch (given.gesture) {
    case Gesture::ClickOnClearList:
    case Gesture::PressActionOfClearList: EXPECT_TRUE(listed().empty()); break;
    case Gesture::Esc:
    case Gesture::PressActionOfCancel: EXPECT_EQ(end.ends, 1); break;
    default:
        ASSERT_TRUE(waitForSummary());
        serveEverythingToCome();
        EXPECT_EQ(copiesMade, 4) << "a second run";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMomentAndGesture, LastMomentInputTest, ::testing::ValuesIn(lastMomentCases()),
                         [](const ::testing::TestParamInfo<LastMomentCase>& info) { return caseName(info.param); });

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
