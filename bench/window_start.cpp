// Times the program's start with many saved folders: from the main window's
// creation (its initialization loads the selection) until it is shown.
//   window_start COUNT [sorted|shuffled]
// writes COUNT source folders into a fresh program folder, in the order a run
// saves them (sorted) or in a fixed random order, as an edited file may hold
// them. Meant for the offscreen platform (QT_QPA_PLATFORM=offscreen).

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/run_report.h"
#include "bench/unattended_desktop.h"
#include "gui/desktop/desktop_services.h"
#include "gui/form1.h"

namespace {

std::vector<std::string> folders(long count, bool shuffled) {
    std::vector<std::string> all;
    all.reserve(static_cast<std::size_t>(count));
    char name[64];
    for (long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/srv/drawings/Job %06ld", i);
        all.emplace_back(name);
    }
    if (shuffled) std::shuffle(all.begin(), all.end(), std::mt19937(20011008));
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shuffled = argc == 3 && std::strcmp(argv[2], "shuffled") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !shuffled && std::strcmp(argv[2], "sorted") != 0)) {
        std::fputs("usage: window_start COUNT [sorted|shuffled]\n", stderr);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir programFolder;
    const std::string program = programFolder.path().toStdString();
    try {
        engine::saveSourceFolders(program, folders(count, shuffled));
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "cannot save the selection: %s\n", failure.what());
        return 1;
    }

    bench::ReportedMessages messages;
    bench::NoEnd end;
    const gui::WindowServices services =
        gui::desktopServices(program, messages, end, [](const std::string&) {});
    const bench::Clock::time_point start = bench::Clock::now();
    gui::Form1 form1(services);
    form1.show();
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    std::printf("seconds=%.6f folders=%ld order=%s\n", seconds, count, shuffled ? "shuffled" : "sorted");
    return messages.shown ? 1 : 0;
}
