/*
 * Appends each report to its own list, in the order of arrival, for a test to inspect afterwards.
 */
#include "tests/support/recording_observer.h"

namespace test_support {

void RecordingObserver::showProgress(const std::string& text) {
    // Stored before the callback, which therefore finds this text already last in `progress`.
    progress.push_back(text);
    if (beforeCopy) beforeCopy(text);
}

void RecordingObserver::reportRunFailure(const platform::Failure& failure) { runFailures.push_back(failure); }

void RecordingObserver::failureLogged(const std::string& line) { failureLines.push_back(line); }

}  // namespace test_support
