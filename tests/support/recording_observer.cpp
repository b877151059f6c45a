#include "tests/support/recording_observer.h"

namespace test_support {

void RecordingObserver::showProgress(const std::string& text) {
    progress.push_back(text);
    if (beforeCopy) beforeCopy(text);
}

void RecordingObserver::reportRunFailure(const platform::Failure& failure) { runFailures.push_back(failure); }

}  // namespace test_support
