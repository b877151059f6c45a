#pragma once

#include <QLineEdit>

namespace gui {

// The progress text box: takes no input, shows dark blue text on white.
class ProgressField : public QLineEdit {
    Q_OBJECT
public:
    explicit ProgressField(QWidget* parent);
};

}  // namespace gui
