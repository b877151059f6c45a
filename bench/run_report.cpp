#include "bench/run_report.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace bench {

namespace {

// Every copy leaves its write back to the flush, whatever the run asks for.
void copyWithLateWriteBack(const std::string& source, const std::string& target, platform::TargetFolder folder,
                           platform::WriteBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
    platform::copyFile(source, target, folder, platform::WriteBack::WithFlush, unchanged, settle);
}

}  // namespace

bool parseRequest(int argc, char** argv, RunRequest& request) {
    int first = 1;
    for (; argc > first && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--no-flush") == 0) {
            // An early write back is the flush's work begun sooner: it goes too.
            request.flush = [](const std::string&) {};
            request.settings.copy = copyWithLateWriteBack;
        } else if (std::strcmp(argv[first], "--late-write-back") == 0) {
            request.settings.copy = copyWithLateWriteBack;
        } else if (std::strcmp(argv[first], "--workers") == 0) {
            const int workers = argc > first + 1 ? std::atoi(argv[++first]) : 0;
            if (workers < 1) {
                std::fprintf(stderr, "--workers takes a number of at least 1\n");
                return false;
            }
            request.settings.workers = static_cast<unsigned>(workers);
        } else if (std::strcmp(argv[first], "--quick") == 0) {
            request.settings.quick = true;
        } else if (std::strcmp(argv[first], "--keep-versions") == 0) {
            const int keep = argc > first + 1 ? std::atoi(argv[++first]) : -1;
            if (keep < 0) {
                std::fprintf(stderr, "--keep-versions takes a number of at least 0\n");
                return false;
            }
            request.settings.keepVersions = static_cast<unsigned>(keep);
        } else {
            break;
        }
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: %s [--no-flush] [--late-write-back] [--workers N] [--quick] [--keep-versions N] "
                     "PROGRAM_FOLDER TARGET_FOLDER SOURCE_FOLDER...\n",
                     argc > 0 ? argv[0] : "run");
        return false;
    }
    request.programFolder = argv[first];
    request.selection.targetFolder = argv[first + 1];
    request.selection.sourceFolders.assign(argv + first + 2, argv + argc);
    return true;
}

namespace {

// The high-water mark of this program's own memory (VmHWM), 0 when the host
// does not show it. ru_maxrss is not that: Linux carries the peak of the
// process that was replaced by exec over into it, so a program started by a
// large launcher would report the launcher's size.
long peakOwnResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int reportRun(Clock::duration elapsed, const engine::RunCounts& counts, bool runFailed, unsigned workers) {
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) {
        std::perror("getrusage");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("seconds=%.6f peak_rss_kib=%ld ru_maxrss_kib=%ld processed=%lld backed_up=%lld not_backed_up=%lld "
                "workers=%u\n",
                seconds, peakOwnResidentKiB(), usage.ru_maxrss, static_cast<long long>(counts.processed),
                static_cast<long long>(counts.backedUp), static_cast<long long>(counts.notBackedUp), workers);
    return runFailed || counts.notBackedUp != 0 || counts.backedUp != counts.processed ? 1 : 0;
}

}  // namespace bench
