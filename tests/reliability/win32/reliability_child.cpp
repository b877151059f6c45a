// The program the Windows reliability tests end from outside:
//   reliability_child backup PROGRAM TARGET WORKERS FLUSH READY GATE FOLDER...
//     backs up FOLDER... into TARGET for the program folder PROGRAM with
//     WORKERS workers (0: the default), flushing the target when FLUSH is 1;
//     sets the event READY, waits for the event GATE ("-": none), and exits
//     0 when everything was backed up, 1 when not.
//   reliability_child save PROGRAM NAME TIMES READY GATE
//     saves the folder list of 2000 folders under NAME TIMES times.
// An exception that escapes exits 98.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/backup_run.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "tests/reliability/win32/child_process.h"
#include "tests/support/recording_observer.h"

namespace {

HANDLE openEvent(const std::string& name) {
    return OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
}

// Tells the test that the child is ready, then waits at the gate, if any.
bool passGate(const std::string& ready, const std::string& gate) {
    const HANDLE readyEvent = openEvent(ready);
    const bool told = readyEvent != nullptr && SetEvent(readyEvent);
    if (readyEvent != nullptr) CloseHandle(readyEvent);
    if (!told || gate == "-") return told;
    const HANDLE gateEvent = openEvent(gate);
    const bool passed = gateEvent != nullptr && WaitForSingleObject(gateEvent, INFINITE) == WAIT_OBJECT_0;
    if (gateEvent != nullptr) CloseHandle(gateEvent);
    return passed;
}

int backup(const std::vector<std::string>& arguments) {
    engine::Selection selection{arguments[1], {arguments.begin() + 6, arguments.end()}, false};
    engine::RunSettings settings;
    if (const unsigned workers = std::stoul(arguments[2]); workers != 0) settings.workers = workers;
    const engine::FlushTarget noFlush = [](const std::string&) {};
    const engine::FlushTarget flush = arguments[3] == "1" ? engine::FlushTarget(platform::flushFileSystem) : noFlush;
    if (!passGate(arguments[4], arguments[5])) return 97;
    test_support::RecordingObserver observer;
    const engine::RunCounts counts = engine::runBackup(selection, arguments[0], observer, flush, settings);
    // What went wrong, for the test's output.
    for (const platform::Failure& failure : observer.runFailures) std::fprintf(stderr, "run failure: %s\n", failure.what());
    for (const std::string& line : observer.failureLines) std::fprintf(stderr, "failure line: %s\n", line.c_str());
    return counts.backedUp == counts.processed && observer.runFailures.empty() ? 0 : 1;
}

int save(const std::vector<std::string>& arguments) {
    const std::vector<std::string> folders = reliability::selectionNamed(arguments[1]);
    const int times = std::stoi(arguments[2]);
    if (!passGate(arguments[3], arguments[4])) return 97;
    for (int i = 0; i < times; ++i) engine::saveSourceFolders(arguments[0], folders);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const std::string task = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    try {
        if (task == "backup" && arguments.size() >= 6) return backup(arguments);
        if (task == "save" && arguments.size() == 5) return save(arguments);
    } catch (const std::exception& escaped) {
        std::fprintf(stderr, "reliability_child %s: %s\n", task.c_str(), escaped.what());
        return 98;
    } catch (...) {
        return 98;
    }
    return 2;
}
