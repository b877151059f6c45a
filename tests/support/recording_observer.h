#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/backup_run.h"
#include "platform/failure.h"

namespace test_support {

// Records what a run reports; `beforeCopy`, when set, runs with each progress
// text, which the run hands over just before it copies that file.
class RecordingObserver : public engine::RunObserver {
public:
    void showProgress(const std::string& text) override;
    void reportRunFailure(const platform::Failure& failure) override;
    void failureLogged(const std::string& line) override;

    std::function<void(const std::string& progress)> beforeCopy;
    std::vector<std::string> progress;
    std::vector<platform::Failure> runFailures;
    std::vector<std::string> failureLines;
};

}  // namespace test_support
