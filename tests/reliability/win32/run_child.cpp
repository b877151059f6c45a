/*
 * Runs a backup in a reliability_child.exe process and turns its exit code into a RunEnd.
 * Selection and settings travel as command line arguments; a gate's event holds the child until
 * open() sets it.
 */
#include "tests/reliability/run_child.h"

#include <optional>

#include "tests/reliability/win32/child_process.h"

namespace reliability {

struct StartGate::Host {
    NamedEvent event;
};

StartGate::StartGate() : host(std::make_unique<Host>()) {}
StartGate::~StartGate() = default;
void StartGate::open() { SetEvent(host->event.handle()); }

struct RunChild::Host {
    std::optional<ChildProcess> child;
};

namespace {

// Codes 0, 1 and 98 are the child's own; the rest, such as the 9 of a child ended from outside,
// count as Ended.
RunEnd endOf(DWORD code) {
    switch (code) {
        case 0: return RunEnd::AllBackedUp;
        case 1: return RunEnd::SomeNotBackedUp;
        case 98: return RunEnd::Threw;
        default: return RunEnd::Ended;
    }
}

}  // namespace

RunChild::RunChild(const engine::Selection& selection, const std::string& programFolder, unsigned workers, bool flush,
                   StartGate* gate)
    : host_(std::make_unique<Host>()) {
    std::vector<std::string> arguments{programFolder, selection.targetFolder, std::to_string(workers), flush ? "1" : "0"};
    // Taken before the folders are added: 4, where the child looks for READY, with GATE at 5 and
    // the folders from 6.
    const std::size_t readyAt = arguments.size();
    arguments.insert(arguments.end(), selection.sourceFolders.begin(), selection.sourceFolders.end());
    host_->child.emplace("backup", std::move(arguments), readyAt, gate ? &gate->host->event : nullptr);
}

RunChild::~RunChild() = default;

RunEnd RunChild::end() { return endOf(host_->child->end()); }
RunEnd RunChild::wait() { return endOf(host_->child->wait()); }

// Rounds down: 10 planned kills become 2, and 3 become none.
int killsOnThisHost(int planned) { return planned / 4; }

}  // namespace reliability
