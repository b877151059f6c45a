// Times one backup run of the engine alone, from the call to its counts.
// Start-up of this process is left out of the figure.

#include <cstdio>

#include "bench/run_report.h"

namespace {

// The progress text has nowhere to go here; failures of the run itself are
// told on stderr and make the measurement count as failed.
class QuietObserver : public engine::RunObserver {
public:
    void showProgress(const std::string&) override {}
    void reportRunFailure(const platform::Failure& failure) override {
        std::fprintf(stderr, "run failure: %s\n", failure.what());
        failed = true;
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    bench::RunRequest request;
    if (!bench::parseRequest(argc, argv, request)) return 2;
    QuietObserver observer;
    const bench::Clock::time_point start = bench::Clock::now();
    const engine::RunCounts counts =
        engine::runBackup(request.selection, request.programFolder, observer, request.flush, request.settings);
    const bench::Clock::duration elapsed = bench::Clock::now() - start;
    return bench::reportRun(elapsed, counts, observer.failed,
                            engine::runWorkers(request.settings, request.selection.targetFolder));
}
