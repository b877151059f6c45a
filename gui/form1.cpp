/*
 * Builds the main window and answers its controls. The constructor makes the controls, connects
 * their signals and opens the start folder; initialize() then fills in the target, the path label
 * and the folder list from the saved selection. The controls themselves hold the selection, and
 * startBackup() reads them into an engine::Selection for a RunSession. Browsing and the end of a
 * run hide this window and show Form2 or Form3, which can show it again.
 */
#include "gui/form1.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/url_opener.h"
#include "gui/controls/accessible_names.h"
#include "gui/controls/click_label.h"
#include "gui/controls/drive_list.h"
#include "gui/controls/folder_field.h"
#include "gui/controls/folder_list.h"
#include "gui/controls/progress_field.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/form2.h"
#include "gui/form3.h"
#include "gui/run_session.h"
#include "gui/web_address.h"

namespace gui {

namespace {

const QColor kRedText(255, 0, 0);
const QColor kBlueText(0, 0, 255);

template <class Control>
Control* styledControl(Control* control, const char* name, Twips where, const char* tip) {
    place(control, name, where);
    control->setFont(arialBold());
    control->setToolTip(QString::fromUtf8(tip));
    return control;
}

template <class Control>
Control* styledBox(Control* control, const char* name, Twips where, const char* tip) {
    setWhiteBackground(styledControl(control, name, where, tip));
    return control;
}

}  // namespace

Form1::Form1(const WindowServices& services)
    : ProgramWindow("Form1", kProgramTitle, {1740, 1815, 8355, 5430}, QAccessible::Window), services_(services) {
    QLabel* label1 = makeLabel(this, "Label1", "Select Drive and Folder :", {240, 120, 2415, 255});
    drive1_ = styledBox(new DriveList(services_.drives, services_.style, this), "Drive1", {240, 480, 2415, 330},
                        "Select Drive Here");
    dir1_ = styledBox(new FolderList(services_.listSubfolders, services_.style, this), "Dir1",
                      {240, 855, 2415, 2010}, "Select folder to Backup Here");
    QLabel* label5 = makeLabel(this, "Label5", "Folders Selected :", {2880, 120, 1575, 255});
    // Places are left, top, width and height: this box ends at 2880 + 5295 = 8175, the right edge
    // that Command3 (6840 + 1335) and Text2 (240 + 7935) share. A change of one width has to keep
    // that sum.
    list1_ = styledBox(new SortedListBox(this), "List1", {2880, 480, 5295, 2370}, "Folders Selected for Backup");
    QPushButton* command5 = makeButton(this, "Command5", "Add &Folder >>", {240, 3000, 1335, 375},
                                       "Click here to add folder to folder list");
    label6_ = makeLabel(this, "Label6", "", {1680, 3120, 3615, 255});
    setTextColour(label6_, kBlueText);
    // The path it shows is the folder list's: told as its label.
    label6_->setBuddy(dir1_);
    QPushButton* command6 = makeButton(this, "Command6", "<< Clear &Item", {5400, 3000, 1335, 375},
                                       "Click here to clear a folder form the list");
    QPushButton* command3 = makeButton(this, "Command3", "<< C&lear &List", {6840, 3000, 1335, 375},
                                       "Click here to clear the whole list");
    QLabel* label3 = makeLabel(this, "Label3", "&Target :", {240, 3600, 735, 255});
    text1_ = styledBox(new FolderField(this), "Text1", {1080, 3600, 5535, 285}, "Target Folder");
    // Shows the access key; the target field itself takes no input.
    label3->setBuddy(text1_);
    QPushButton* command4 = makeButton(this, "Command4", "&Browse", {6840, 3600, 1335, 375},
                                       "Click here to browse for the target folder");
    QPushButton* command1 = makeButton(this, "Command1", "&Start Backup", {240, 4200, 1335, 375},
                                       "Click here to Start the Backup");
    command1->setDefault(true);
    QLabel* label2 = makeLabel(this, "Label2", kProgramTitle, {1680, 4200, 4935, 375});
    label2->setFont(arialBold(15.75));
    setTextColour(label2, kRedText);
    label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label2->setToolTip("Brisquel Drawing Backup ");
    QPushButton* command2 =
        makeButton(this, "Command2", "&Cancel", {6840, 4200, 1335, 375}, "Click here to Cancel");
    check1_ = new QCheckBox(this);
    place(check1_, "Check1", {240, 4680, 255, 255});
    // The check box's caption; a click on it does nothing.
    QLabel* label7 = makeLabel(this, "Label7", "Backup ALL File Types", {600, 4680, 1935, 255});
    // The check box is made without text, so assistive tools are given the caption of the label
    // beside it.
    check1_->setAccessibleName(label7->text());
    auto* label4 = new ClickLabel(QString::fromUtf8(kMakerAddress), this);
    place(label4, "Label4", {3120, 4680, 2175, 255});
    QFont underlined = arialBold();
    underlined.setUnderline(true);
    label4->setFont(underlined);
    setTextColour(label4, kBlueText);
    label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label4->setToolTip("Click here to visit Brisquel");
    QPushButton* command7 = makeButton(this, "Command7", "&View Log File", {6600, 120, 1575, 255},
                                       "Click here to view the Log File");
    // White with its own colour already.
    text2_ = styledControl(new ProgressField(this), "Text2", {240, 5040, 7935, 285}, "Progress Bar");
    text2_->setText("Awaiting Selection");

    setTabChain({drive1_, dir1_, label1, command5, command6, command3, command4, command1, check1_, command2,
                 command7, list1_, label3, text1_, label4, label5, label6_, label2, text2_, label7});
    drive1_->setFocus();
    nameControls(*this);

    // The two lists are connected without whenAnswering(), so their handlers also run while the
    // window is not visible, as it is during this constructor.
    connect(drive1_, &DriveList::changed, this, &Form1::driveChanged);
    connect(dir1_, &FolderList::changed, this, &Form1::folderChanged);
    connect(dir1_, &FolderList::openFailed, this,
            [this](const platform::Failure& failure) { showFailure(services_.messages, failure); });
    connect(command5, &QPushButton::clicked, this, whenAnswering(&Form1::addFolder));
    connect(command6, &QPushButton::clicked, this, whenAnswering(&Form1::clearItem));
    connect(command3, &QPushButton::clicked, this, whenAnswering(&Form1::clearList));
    connect(command4, &QPushButton::clicked, this, whenAnswering(&Form1::browse));
    connect(command1, &QPushButton::clicked, this, whenAnswering(&Form1::startBackup));
    connect(command2, &QPushButton::clicked, this, whenAnswering(&Form1::cancel));
    connect(command7, &QPushButton::clicked, this, whenAnswering(&Form1::viewLogFile));
    connect(label4, &ClickLabel::clicked, this, whenAnswering(&Form1::openWebAddress));

    // After the connections, so that a signal dir1_ sends while it opens finds its handler, and
    // before initialize(), which reads dir1_'s path.
    openStartFolder(*dir1_, services_);
    initialize();
}

// Defined here, where Form2, Form3 and RunSession are complete types: the unique_ptr members need
// that to delete them, and the header only declares the classes.
Form1::~Form1() = default;

// The default target goes in first, so a failed load leaves it standing. Target and source folders
// are loaded in separate try blocks: when the first fails, the failure is shown and the list is
// still loaded.
void Form1::initialize() {
    text1_->setFolder(engine::defaultTargetFolder(services_.style));
    try {
        text1_->setFolder(engine::loadTargetFolder(services_.programFolder));
    } catch (const platform::Failure& failure) {
        showFailure(services_.messages, failure);
    }
    label6_->setText(QString::fromStdString(dir1_->path()));
    try {
        // The whole list is loaded before the first entry is added, so a failed load adds none.
        for (const std::string& folder : engine::loadSourceFolders(services_.programFolder)) list1_->addEntry(folder);
    } catch (const platform::Failure& failure) {
        showFailure(services_.messages, failure);
    }
}

void Form1::setTargetFolder(const std::string& folder) { text1_->setFolder(folder); }

void Form1::driveChanged() {
    // The window keeps the drive shown and the folder list as it was; the
    // failure is only reported.
    try {
        dir1_->setPath(drive1_->chosenDrive(), drive1_->chosenDriveFolder());
    } catch (const platform::Failure& failure) {
        showFailure(services_.messages, failure);
    }
}

void Form1::folderChanged() { label6_->setText(QString::fromStdString(dir1_->path())); }

void Form1::addFolder() {
    const std::string open = dir1_->path();
    for (const std::string& entry : list1_->entries()) {
        // Listed entries went through listedForm() or came from the saved list, so their spelling
        // can differ from `open`; samePath() is given the path style, which a plain == would not
        // take into account.
        if (platform::samePath(services_.style, entry, open)) {
            services_.messages.show("Folder already choosen", MessageIcon::Information, "Tolvern Error");
            return;
        }
    }
    // The folder list is saved in the ANSI code page on Windows: a folder
    // it cannot hold would be lost from the list at the next start, and the
    // timed runs would back up without it.
    if (!platform::textFileCanHold(open)) {
        services_.messages.show("The folder " + open +
                                    " cannot be added: its name holds a character the ANSI code page of this "
                                    "computer cannot hold, and the folder list is saved in that code page.",
                                MessageIcon::Information, kProgramTitle);
        return;
    }
    // entries() gives back the bytes added here, so the listed form, not `open`, is what later
    // duplicate checks and the run receive.
    list1_->addEntry(platform::listedForm(services_.style, open));
}

void Form1::clearItem() { list1_->removeSelected(); }

void Form1::clearList() { list1_->clear(); }

// The target in Text1 is not handed over: the browser shows the folder its own list stands on.
void Form1::browse() {
    hide();
    browser().show();
}

// run_ is null until the first backup; a finished session stays in run_ but is no longer going, so
// presses count again.
bool Form1::answersPresses() const {
    // A press that lands after its window has gone (an access key's click
    // comes a moment after the key) or during a run must neither start a
    // second run, nor replace the session of one that goes, nor clear the
    // list or end the program under it.
    return isVisible() && !(run_ && run_->going());
}

// The test is made at each press, not when the signal is connected. The returned function takes no
// argument, so Qt drops the checked flag that clicked carries.
std::function<void()> Form1::whenAnswering(void (Form1::*handler)()) {
    return [this, handler] {
        if (answersPresses()) (this->*handler)();
    };
}

// Reads the target, the folders and the check box at the press. The new session is built before
// the assignment destroys the old one, so for a moment both exist.
void Form1::startBackup() {
    // The session of the previous run, if any, has finished: replacing it
    // waits for nothing.
    run_ = std::make_unique<RunSession>(
        engine::Selection{text1_->folder(), list1_->entries(), check1_->isChecked()}, services_, *text2_,
        [this](const engine::RunCounts& counts) {
            hide();
            summary().showCounts(counts);
        });
}

// Ends the whole program, not just a run; the button, Esc and the frame's close all lead here.
void Form1::cancel() { services_.end.end(); }

void Form1::escapePressed() { cancel(); }

void Form1::closedByFrame() { cancel(); }

void Form1::viewLogFile() { openLogFile(services_); }

// Goes to the web page by way of a short-lived shortcut file in the program folder. A failed write
// goes straight to the outer catch; a failed open passes through the inner one first, which
// deletes the file and throws the same failure on.
void Form1::openWebAddress() {
    const std::string shortcut = platform::programFile(services_.programFolder, kShortcutFile);
    try {
        platform::writeLinesAtomically(shortcut, {"[InternetShortcut]", std::string("URL=") + kMakerAddress});
        try {
            platform::openInternetShortcut(shortcut, services_.starter);
        } catch (const platform::Failure&) {
            // If this deletion throws as well, its exception leaves the handler in place of the
            // opener's, and the opener's failure is not shown.
            platform::deleteFile(shortcut);
            throw;
        }
        platform::deleteFile(shortcut);
    } catch (const platform::Failure& failure) {
        showFailure(services_.messages, failure);
    }
}

// Form2 keeps a reference to this window, which holds because browser_ is a member and goes before
// the window does.
Form2& Form1::browser() {
    if (!browser_) browser_ = std::make_unique<Form2>(*this, services_);
    return *browser_;
}

Form3& Form1::summary() {
    if (!summary_) summary_ = std::make_unique<Form3>(*this, services_);
    return *summary_;
}

}  // namespace gui
