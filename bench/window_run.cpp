// Times one backup run through the main window: the saved selection is loaded
// by the window's own initialization, then Start Backup is clicked, and the
// figure runs from the click until the summary shows the counts. A second
// line gives the longest time the window's thread went without serving its
// events in that span. Meant for the offscreen platform
// (QT_QPA_PLATFORM=offscreen).

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "bench/run_report.h"
#include "bench/unattended_desktop.h"
#include "gui/desktop/desktop_services.h"
#include "gui/form1.h"

namespace {

QWidget* topLevelNamed(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) return widget;
    }
    return nullptr;
}

// Clicks a button and serves the window's events until the summary is shown,
// keeping the longest gap between two moments its thread served them: a
// precise timer asks every few milliseconds, and the click and the summary's
// showing count as served too.
class SummaryWait : public QObject {
public:
    SummaryWait() {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(kTickMs);
        connect(&ticker_, &QTimer::timeout, this, [this] { served(); });
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SummaryWait() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Returns the time from the click until the summary was shown.
    bench::Clock::duration clickAndWait(QPushButton& button) {
        ticker_.start();
        const bench::Clock::time_point start = bench::Clock::now();
        lastServed_ = start;
        button.click();
        if (!shownAt_) loop_.exec();
        ticker_.stop();
        return *shownAt_ - start;
    }

    bench::Clock::duration longestGap() const { return longestGap_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Form3")) {
            shownAt_ = served();
            loop_.quit();
        }
        return false;
    }

private:
    static constexpr int kTickMs = 5;

    bench::Clock::time_point served() {
        const bench::Clock::time_point now = bench::Clock::now();
        longestGap_ = std::max(longestGap_, now - lastServed_);
        lastServed_ = now;
        return now;
    }

    QTimer ticker_;
    QEventLoop loop_;
    bench::Clock::time_point lastServed_;
    bench::Clock::duration longestGap_{};
    std::optional<bench::Clock::time_point> shownAt_;
};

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

    bench::ReportedMessages messages;
    bench::NoEnd end;
    gui::WindowServices services = gui::desktopServices(request.programFolder, messages, end, request.flush);
    // Copies as the engine's run is timed: without the flush, no early write back either.
    services.runSettings = request.settings;
    gui::Form1 form1(services);
    form1.show();
    QApplication::processEvents();
    auto* command1 = form1.findChild<QPushButton*>(QStringLiteral("Command1"));
    if (command1 == nullptr) {
        std::fputs("the main window has no Command1\n", stderr);
        return 1;
    }

    SummaryWait wait;
    const bench::Clock::duration elapsed = wait.clickAndWait(*command1);
    const int status = bench::reportRun(elapsed, shownCounts(), messages.shown,
                                        engine::runWorkers(request.settings, request.selection.targetFolder));
    std::printf("longest_gap_seconds=%.6f\n", std::chrono::duration<double>(wait.longestGap()).count());
    return status;
}
