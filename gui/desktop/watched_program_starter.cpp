#include "gui/desktop/watched_program_starter.h"

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <vector>

#include "platform/failure.h"

namespace gui {

namespace {

constexpr platform::Operation kOpening{"open", "opening"};

// What the opener said last, or its status when it said nothing.
std::string complaintOf(QProcess& process, const std::string& program) {
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) return lines.last().trimmed().toStdString();
    if (process.exitStatus() == QProcess::CrashExit) return program + " ended by a signal";
    return program + " ended with status " + std::to_string(process.exitCode());
}

}  // namespace

WatchedProgramStarter::WatchedProgramStarter(MessageBoxes& messages) : messages_(messages) {}

WatchedProgramStarter::~WatchedProgramStarter() {
    // Deleting a QProcess kills its program: an opener, or the editor it
    // became, stays open after this program has ended, so its QProcess is
    // kept, unwatched, until this program's end.
    static auto* const leftRunning = new std::vector<QProcess*>;
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        process->setParent(nullptr);
        leftRunning->push_back(process);
    }
}

void WatchedProgramStarter::start(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw platform::Failure(platform::kStarting, EINVAL, "No program to start", "");
    QStringList rest;
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        rest << QString::fromStdString(*argument);
    }
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(QString::fromStdString(arguments.front()), rest);
    if (!process->waitForStarted()) {
        // Qt gives its own number and the host's description, not the host's number.
        const platform::Failure failure(platform::kStarting, static_cast<int>(process->error()),
                                        process->errorString().toStdString(), arguments.front());
        delete process;
        throw failure;
    }
    const std::string program = arguments.front();
    const std::string given = arguments.back();
    connect(process, &QProcess::finished, this, [this, process, program, given] {
        process->deleteLater();
        if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) return;
        const platform::Failure failure(kOpening, process->exitCode(), complaintOf(*process, program), given);
        messages_.show(failure.message(), MessageIcon::Critical, kProgramTitle);
    });
}

}  // namespace gui
