// Times one backup run through the main window: the saved selection is loaded
// by the window's own initialization, then Start Backup is clicked, and the
// figure runs from the click until the summary shows the counts. Meant for
// the offscreen platform (QT_QPA_PLATFORM=offscreen).

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdio>

#include "bench/run_report.h"
#include "platform/host.h"
#include "platform/listing.h"
#include "windows/desktop/drive_catalog.h"
#include "windows/form1.h"

namespace {

// A message box would wait for a user who is not there: its text goes to
// stderr and the measurement counts as failed.
class ReportedMessages : public windows::MessageBoxes {
public:
    void show(const std::string& text, windows::MessageIcon, const std::string& title) override {
        std::fprintf(stderr, "message \"%s\": %s\n", title.c_str(), text.c_str());
        shown = true;
    }
    bool shown = false;
};

// Nothing here asks the program to end; should a window do so, the run is
// already over and the counts are read all the same.
class NoEnd : public windows::ProgramEnd {
public:
    void end() override {}
};

QWidget* topLevelNamed(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) return widget;
    }
    return nullptr;
}

// The counts as the summary shows them; -1 where a label cannot be read.
engine::RunCounts shownCounts() {
    const QWidget* summary = topLevelNamed("Form3");
    const auto count = [summary](const char* label) -> std::int64_t {
        const QLabel* shown = summary ? summary->findChild<QLabel*>(QLatin1String(label)) : nullptr;
        bool ok = false;
        const qlonglong value = shown ? shown->text().toLongLong(&ok) : 0;
        return ok ? value : -1;
    };
    return {count("Label2"), count("Label4"), count("Label5")};
}

}  // namespace

int main(int argc, char** argv) {
    bench::RunRequest request;
    if (!bench::parseRequest(argc, argv, request)) return 2;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        engine::saveTargetFolder(request.programFolder, request.selection.targetFolder);
        engine::saveSourceFolders(request.programFolder, request.selection.sourceFolders);
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "cannot save the selection: %s\n", failure.what());
        return 1;
    }

    ReportedMessages messages;
    NoEnd end;
    const windows::WindowServices services{platform::hostStyle(),       request.programFolder,
                                           windows::desktopDriveCatalog(), platform::subfoldersOf,
                                           platform::hostProgramStarter(), messages,
                                           end,
                                           request.flush};
    windows::Form1 form1(services);
    form1.show();
    QApplication::processEvents();
    auto* command1 = form1.findChild<QPushButton*>(QStringLiteral("Command1"));
    if (command1 == nullptr) {
        std::fputs("the main window has no Command1\n", stderr);
        return 1;
    }

    const bench::Clock::time_point start = bench::Clock::now();
    command1->click();
    const engine::RunCounts counts = shownCounts();
    const bench::Clock::duration elapsed = bench::Clock::now() - start;
    return bench::reportRun(elapsed, counts, messages.shown);
}
