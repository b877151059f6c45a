#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/program_starter.h"

namespace test_support {

// Records each program start instead of making it; throws `failure` instead
// when one is set.
class RecordingStarter : public platform::ProgramStarter {
public:
    void start(const std::vector<std::string>& arguments) override;
    std::vector<std::vector<std::string>> started;
    std::optional<platform::Failure> failure;
};

}  // namespace test_support
