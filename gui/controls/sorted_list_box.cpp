#include "gui/controls/sorted_list_box.h"

#include <algorithm>
#include <ranges>

#include "gui/controls/case_order.h"

namespace gui {

namespace {
constexpr int kEntryRole = Qt::UserRole;
}

SortedListBox::SortedListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void SortedListBox::addEntry(const std::string& entry) {
    const QString text = QString::fromStdString(entry);
    // The rows are in order already: the first one the entry precedes is
    // found by halving, so loading a long list stays quick.
    const auto rows = std::views::iota(0, count());
    const auto after = std::ranges::upper_bound(rows, text, precedesIgnoringCase,
                                                [this](int row) { return item(row)->text(); });
    const int row = static_cast<int>(after - rows.begin());
    auto* added = new QListWidgetItem(text);
    // Kept as bytes, so a name that is not valid UTF-8 is saved as it came.
    added->setData(kEntryRole, QByteArray::fromStdString(entry));
    insertItem(row, added);
}

void SortedListBox::removeSelected() {
    for (QListWidgetItem* selected : selectedItems()) delete selected;
    clearSelection();
}

std::vector<std::string> SortedListBox::entries() const {
    std::vector<std::string> all;
    for (int row = 0; row < count(); ++row) all.push_back(item(row)->data(kEntryRole).toByteArray().toStdString());
    return all;
}

}  // namespace gui
