#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace gui {

// A list box that keeps its entries in alphabetical order without regard to
// case (QListWidget's own sorting distinguishes case).
class SortedListBox : public QListWidget {
    Q_OBJECT
public:
    explicit SortedListBox(QWidget* parent);

    // Inserts `entry` in its sorted place, after any entry that compares equal.
    void addEntry(const std::string& entry);

    // Removes the selected entry; with nothing selected nothing happens.
    // Afterwards nothing is selected.
    void removeSelected();

    // The entries in list order, each as the bytes it was added with.
    std::vector<std::string> entries() const;
};

}  // namespace gui
