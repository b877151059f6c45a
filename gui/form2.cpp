#include "gui/form2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "gui/controls/accessible_names.h"
#include "gui/controls/drive_list.h"
#include "gui/controls/folder_list.h"
#include "gui/form1.h"

namespace gui {

Form2::Form2(Form1& main, const WindowServices& services)
    : ProgramWindow("Form2", "Browse", {4485, 2640, 3015, 4260}), main_(main), services_(services) {
    // The system's active-border colour: in the classic desktop scheme the
    // window frame is painted in the button face colour, which is QPalette's
    // Button role.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    QLabel* label1 = makeLabel(this, "Label1", "Select Drive and Folder :", {240, 120, 2295, 255});
    drive1_ = new DriveList(services_.drives, services_.style, this);
    place(drive1_, "Drive1", {240, 480, 2535, 315});
    drive1_->setToolTip("Select Drive");
    dir1_ = new FolderList(services_.listSubfolders, services_.style, this);
    place(dir1_, "Dir1", {240, 960, 2535, 2565});
    dir1_->setToolTip("Select Folder to backup to.");
    setWhiteBackground(drive1_);
    setWhiteBackground(dir1_);
    QPushButton* command1 = makeButton(this, "Command1", "&OK", {240, 3720, 1215, 375}, "Click her to Proceed");
    QPushButton* command2 =
        makeButton(this, "Command2", "&Cancel", {1680, 3720, 1095, 375}, "Click Here to Cancel");
    // Neither is the default button: Qt would make the first one the default
    // when the window is shown, and Enter in the lists would press it.
    command1->setAutoDefault(false);
    command2->setAutoDefault(false);

    setTabChain({drive1_, dir1_, command1, command2, label1});
    drive1_->setFocus();
    nameControls(*this);

    connect(drive1_, &DriveList::changed, this, &Form2::driveChanged);
    connect(dir1_, &FolderList::openFailed, this,
            [this](const platform::Failure& failure) { showFailure(services_.messages, failure); });
    connect(command1, &QPushButton::clicked, this, &Form2::ok);
    connect(command2, &QPushButton::clicked, this, &Form2::cancel);

    openStartFolder(*dir1_, services_);
}

void Form2::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); enter && button != nullptr) {
        button->click();
        return;
    }
    ProgramWindow::keyPressEvent(event);
}

void Form2::giveWayToMain() {
    hide();
    main_.show();
}

void Form2::driveChanged() {
    try {
        dir1_->setPath(drive1_->chosenDrive(), drive1_->chosenDriveFolder());
    } catch (const platform::Failure& failure) {
        // The drive list goes on showing the drive that failed.
        hide();
        showDriveFailure(services_.messages, failure);
        main_.show();
    }
}

void Form2::ok() {
    main_.setTargetFolder(dir1_->path());
    if (platform::isFloppyRoot(services_.style, dir1_->path())) {
        hide();
        services_.messages.show("Insufficient Space to Backup Files to Drive A:", MessageIcon::Critical,
                                "Quenmarsh");
        show();
        return;
    }
    giveWayToMain();
}

void Form2::cancel() { giveWayToMain(); }

void Form2::closedByFrame() { cancel(); }

}  // namespace gui
