#pragma once

#include <QLineEdit>
#include <string>

namespace gui {

// A text box that shows a folder and takes no input. It keeps the folder as
// the bytes it was given: the text drawn for a name that is not valid UTF-8
// shows a replacement character, the folder handed back does not.
class FolderField : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderField(QWidget* parent);

    void setFolder(const std::string& folder);
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace gui
