// The unattended entry alone, without the windows: the same command line as
// the window program's, for hosts where the windows are not built.
#include <iostream>

#include "platform/process_setup.h"
#include "entry/command_line.h"
#include "unattended/unattended_run.h"

int main(int argc, char* argv[]) {
    platform::prepareProcess();
    if (const std::optional<int> status = entry::runCommandLine(argc, argv)) return *status;
    std::cerr << "drawing-backup-unattended: this build has no window; see --help\n";
    return unattended::kRunFailed;
}
