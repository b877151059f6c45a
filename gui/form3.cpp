/*
 * Shows the counts of a finished backup run and offers to go on, leave or read the log. The window
 * is built once with empty count labels, so it has to be opened through showCounts(), which fills
 * them before it shows the window. From there the user goes back to Form1, which was hidden
 * meanwhile, or ends the program through services_.end.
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

Form3::Form3(Form1& main, const WindowServices& services)
    : ProgramWindow("Form3", kProgramTitle, {3645, 3270, 4575, 2595}), main_(main), services_(services) {
    auto* picture1 = new QLabel(this);
    place(picture1, "Picture1", {120, 0, 495, 495});
    picture1->setPixmap(QPixmap::fromImage(programIconImage(32)));
    picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture1->setAccessibleName("Program icon");
    QLabel* label1 = makeLabel(this, "Label1", "Brisquel Drawing Backup Complete", {720, 120, 3375, 255});
    label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Its caption is the main window's: told apart by what it says.
    setAccessibleName(label1->text());
    // Each row has its count and caption at one height, the rows 360 twips apart (600, 960, 1320);
    // a count ends at 960 + 735 = 1695, short of the captions at 1800.
    label2_ = makeCountLabel(this, "Label2", {960, 600, 735, 255});
    label3_ = makeLabel(this, "Label3", "Files Processed", {1800, 600, 2655, 255});
    label4_ = makeCountLabel(this, "Label4", {960, 960, 735, 255});
    label6_ = makeLabel(this, "Label6", "Files Backed Up", {1800, 960, 2655, 255});
    label5_ = makeCountLabel(this, "Label5", {960, 1320, 735, 255});
    label7_ = makeLabel(this, "Label7", "Files NOT Backed Up", {1800, 1320, 2655, 255});
    QPushButton* command1 = makeButton(this, "Command1", "&Continue", {120, 2040, 1455, 375},
                                       "Select to Continue with Backup");
    command1->setDefault(true);
    QPushButton* command2 = makeButton(this, "Command2", "&Exit", {1680, 2040, 1335, 375}, "Select to Exit");
    QPushButton* command3 =
        makeButton(this, "Command3", "&View Log File", {3120, 2040, 1335, 375}, "View the Log File");

    setTabChain({label1, command1, command2, command3, label2_, label3_, label4_, label5_, label6_, label7_, picture1});
    command1->setFocus();
    nameControls(*this);

    connect(command1, &QPushButton::clicked, this, &Form3::continueWithMain);
    connect(command2, &QPushButton::clicked, this, &Form3::exitProgram);
    connect(command3, &QPushButton::clicked, this, &Form3::viewLogFile);
}

// A row joins the count's label with the number and the caption's label. With 12 files processed,
// label2_ shows 12 and has the accessible name "Files Processed: 12".
void Form3::showCounts(const engine::RunCounts& counts) {
    // Each count is read with its caption, as the eye reads the row.
    const std::pair<QLabel*, std::pair<std::int64_t, QLabel*>> rows[] = {
        {label2_, {counts.processed, label3_}}, {label4_, {counts.backedUp, label6_}},
        {label5_, {counts.notBackedUp, label7_}}};
    for (const auto& [count, row] : rows) {
        count->setText(QString::number(row.first));
        // Built from count->text(), so the new number has to be set first.
        count->setAccessibleName(row.second->text() + ": " + count->text());
    }
    show();
}

void Form3::continueWithMain() {
    hide();
    main_.show();
}

void Form3::exitProgram() { services_.end.end(); }

void Form3::viewLogFile() { openLogFile(services_); }

void Form3::escapePressed() { exitProgram(); }

// Closing by the frame goes back to the main window, whereas Esc ends the program.
void Form3::closedByFrame() { continueWithMain(); }

}  // namespace gui
