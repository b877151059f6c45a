#pragma once

#include <QListWidget>
#include <string>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "gui/controls/subfolders.h"

namespace gui {

// The folder list: the folders from its drive's root down to the open folder,
// then the open folder's subfolders in alphabetical order. A click or the
// arrow keys only highlight a folder; a double click opens it, and so do
// Enter and Space on the highlighted one (the list keeps them while it has
// the focus, so no default button of its window takes them), and the
// "Press" action of a folder's accessible item. The drive is
// the one the list was opened on: for a drive that is a mount point the chain
// starts there, so no folder above it can be opened through the list.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    FolderList(SubfolderLister lister, platform::PathStyle style, QWidget* parent);

    // The open folder; empty until a folder has been opened.
    const std::string& path() const { return path_; }

    // Opens `folder` on the drive whose root is `drive` (`folder` lies under
    // it, or is it), raising changed() when the path is another than before.
    // Throws platform::Failure when the folder cannot be listed (a missing
    // folder included); the previous drive, path and listing are kept then.
    void setPath(const std::string& drive, const std::string& folder);

    // Opens the folder shown at `row`, as a double click on it does. One that
    // cannot be opened is reported through openFailed(), the path unchanged.
    void openFolderAt(int row);

    // The row of the open folder: the rows above it are the folders it lies
    // in, the rows below its subfolders. -1 while nothing is open.
    int openFolderRow() const { return openRow_; }

signals:
    void changed();
    // A double-clicked folder could not be opened; the path is unchanged.
    void openFailed(const platform::Failure& failure);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showFolders(const std::vector<std::string>& subfolders);
    void addFolder(const std::string& path, const std::string& shownName, int depth, bool open);

    SubfolderLister lister_;
    platform::PathStyle style_;
    std::string drive_;
    std::string path_;
    int openRow_ = -1;
};

}  // namespace gui
