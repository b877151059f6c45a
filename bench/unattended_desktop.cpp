/*
 * Prints message boxes instead of waiting on them, and keeps a flag.
 */
#include "bench/unattended_desktop.h"

#include <cstdio>

namespace bench {

void ReportedMessages::show(const std::string& text, gui::MessageIcon, const std::string& title) {
    std::fprintf(stderr, "message \"%s\": %s\n", title.c_str(), text.c_str());
    // Never cleared, so one message makes the exit status 1.
    shown = true;
}

}  // namespace bench
