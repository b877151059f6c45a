// Saves a picture of each window with sample content: form1.png, form2.png
// and form3.png in the folder given as the only argument.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "engine/selection.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "gui/controls/subfolders.h"
#include "gui/form1.h"
#include "gui/form2.h"
#include "gui/form3.h"
#include "gui/desktop/message_boxes.h"
#include "gui/desktop/program_end.h"

namespace {

// A small drawing office, so the pictures do not depend on this machine.
const std::map<std::string, std::vector<std::string>> kSampleFolders = {
    {"/", {"home", "srv"}},
    {"/home", {"ann"}},
    {"/home/ann", {"jobs"}},
    {"/home/ann/jobs", {"2001", "2002", "2003 Harbour", "archive", "Tender"}},
};

// A folder without an entry has no subfolders and is no failure: "/srv" is listed under "/" but
// itself gives an empty list.
std::vector<std::string> sampleSubfolders(const std::string& folder) {
    const auto found = kSampleFolders.find(folder);
    return found == kSampleFolders.end() ? std::vector<std::string>{} : found->second;
}

// Hands no program to the desktop: the pictures need none.
class NoPrograms : public platform::ProgramStarter {
public:
    void start(const std::vector<std::string>&) override {}
};

bool save(QWidget* window, const QString& folder, const char* file) {
    window->show();
    // Runs the events that showing the window queued, so layout and painting are handled before
    // the picture is taken.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(file);
    // The path's suffix picks the image format. A false result, as for a folder that does not
    // exist, reaches the exit code through main.
    const bool saved = window->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    window->hide();
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: window-screenshots FOLDER\n", stderr);
        return 2;
    }
    // Qt picks its platform plugin while the QApplication is built, so this must come first; the
    // pictures then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // save() hides each window again and leaves none visible, which must not count as a reason to
    // quit.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // The folder is deleted with this object, which is declared before the windows and so outlives
    // them.
    QTemporaryDir programFolder;
    const std::string program = programFolder.path().toStdString();
    platform::writeLinesAtomically(platform::programFile(program, engine::kTargetFolderFile), {"/srv/backup"});
    platform::writeLinesAtomically(platform::programFile(program, engine::kFolderListFile),
                                   {"/home/ann/jobs/2001", "/home/ann/jobs/2003 Harbour", "/home/ann/jobs/archive"});
    gui::DesktopMessageBoxes messages;
    gui::QuitApplication end;
    NoPrograms starter;
    // WindowServices holds references to starter, messages and end, so they are declared before it
    // and destroyed after it. The flush does nothing, since no backup runs here.
    const gui::WindowServices services{platform::PathStyle::Posix, program, {{"/"}, "/home/ann/jobs"},
                                           sampleSubfolders, starter, messages, end,
                                           [](const std::string&) {}, {}};

    // The other two windows are given form1, so it is built first and destroyed last of the three.
    gui::Form1 form1(services);
    gui::Form2 form2(form1, services);
    gui::Form3 form3(form1, services);
    form3.showCounts({5, 4, 1});
    // Every picture is tried, even after one fails.
    const bool saved1 = save(&form1, folder, "form1.png");
    const bool saved2 = save(&form2, folder, "form2.png");
    const bool saved3 = save(&form3, folder, "form3.png");
    const bool saved = saved1 && saved2 && saved3;
    return saved ? 0 : 1;
}
