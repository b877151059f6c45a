/*
 * Builds the window that reports a run's three counts and routes its ways out. The constructor
 * lays out the controls with the counts still blank, and showCounts fills them before each
 * showing. Continue and the frame's close button lead back to the main window, whereas Exit and
 * Esc end the program through the end service.
 */
#include "gui/form3.h"

#include <QLabel>
#include <QPushButton>

#include "gui/controls/accessible_names.h"
#include "gui/form1.h"
#include "gui/program_icon.h"

namespace gui {

namespace {

QLabel* makeCountLabel(QWidget* window, const char* name, Twips where) {
    QLabel* label = makeLabel(window, name, "", where);
    setTextColour(label, QColor(255, 0, 0));
    return label;
}

}  // namespace

// The main window owns this one, so the reference kept in main_ stays valid for as long as this
// window lives.
Form3::Form3(Form1& main, const WindowServices& services)
    : ProgramWindow("Form3", kProgramTitle, {3645, 3270, 4575, 2595}), main_(main), services_(services) {
    auto* picture1 = new QLabel(this);
    place(picture1, "Picture1", {120, 0, 495, 495});
    picture1->setPixmap(QPixmap::fromImage(programIconImage(32)));
    picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture1->setAccessibleName("Program icon");
    QLabel* label1 = makeLabel(this, "Label1", "Brisquel Drawing Backup Complete", {720, 120, 3375, 255});
    label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label2_ = makeCountLabel(this, "Label2", {960, 600, 735, 255});
    QLabel* label3 = makeLabel(this, "Label3", "Files Processed", {1800, 600, 2655, 255});
    label4_ = makeCountLabel(this, "Label4", {960, 960, 735, 255});
    QLabel* label6 = makeLabel(this, "Label6", "Files Backed Up", {1800, 960, 2655, 255});
    label5_ = makeCountLabel(this, "Label5", {960, 1320, 735, 255});
    QLabel* label7 = makeLabel(this, "Label7", "Files NOT Backed Up", {1800, 1320, 2655, 255});
    QPushButton* command1 = makeButton(this, "Command1", "&Continue", {120, 2040, 1455, 375},
                                       "Select to Continue with Backup");
    command1->setDefault(true);
    QPushButton* command2 = makeButton(this, "Command2", "&Exit", {1680, 2040, 1335, 375}, "Select to Exit");
    QPushButton* command3 =
        makeButton(this, "Command3", "&View Log File", {3120, 2040, 1335, 375}, "View the Log File");

    // The chain begins at a label, so the focus is put on Continue explicitly.
    setTabChain({label1, command1, command2, command3, label2_, label3, label4_, label5_, label6, label7, picture1});
    command1->setFocus();
    nameControls(*this);

    connect(command1, &QPushButton::clicked, this, &Form3::continueWithMain);
    connect(command2, &QPushButton::clicked, this, &Form3::exitProgram);
    connect(command3, &QPushButton::clicked, this, &Form3::viewLogFile);
}

// The texts are replaced before show(), so a reused window never appears with the previous run's
// numbers.
void Form3::showCounts(const engine::RunCounts& counts) {
    label2_->setText(QString::number(counts.processed));
    label4_->setText(QString::number(counts.backedUp));
    label5_->setText(QString::number(counts.notBackedUp));
    show();
}

// For a moment no window is visible; main() turns off quitting on the last closed window, so this
// does not end the program.
void Form3::continueWithMain() {
    hide();
    main_.show();
}

void Form3::exitProgram() { services_.end.end(); }

void Form3::viewLogFile() { openLogFile(services_); }

void Form3::escapePressed() { exitProgram(); }

// ProgramWindow has already ignored the close event, so the window goes only because
// continueWithMain hides it.
void Form3::closedByFrame() { continueWithMain(); }

}  // namespace gui
