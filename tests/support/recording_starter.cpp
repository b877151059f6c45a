/*
 * A start that throws is not recorded, and `failure` stays set for later starts.
 */
#include "tests/support/recording_starter.h"

namespace test_support {

void RecordingStarter::start(const std::vector<std::string>& arguments) {
    if (failure) throw *failure;
    started.push_back(arguments);
}

}  // namespace test_support
