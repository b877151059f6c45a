/*
 * Presents a folder list and its rows to assistive technology. The list's interface makes a row's
 * interface when it is first asked for, registers it with QAccessible and keeps its id. A row's
 * interface stores just the list and a row number and reads the list anew on each call, so it
 * outlasts the items that a new listing replaces. Its actions go back through the list, by the
 * same openFolderAt() as a double click.
 */
#include "gui/controls/folder_list_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <vector>

#include "gui/controls/accessible_names.h"
#include "gui/controls/folder_list.h"

namespace gui {

namespace {

// With "/", "home" and "work" in rows 0 to 2 and "work" open, rows 0 and 1 are above, and rows
// from 3 on are in it.
QString placeOf(const FolderList& list, int row) {
    if (row == list.openFolderRow()) return QStringLiteral("open folder");
    return row < list.openFolderRow() ? QStringLiteral("above the open folder")
                                      : QStringLiteral("in the open folder");
}

// One row of the list: it tells whatever the row shows now, since a listing
// replaces every item when another folder is opened.
class FolderItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    FolderItemAccessible(FolderList* list, int row) : list_(list), row_(row) {}

    // Can change both ways: when a listing shrinks from 12 rows to 5, row 7 becomes invalid, and
    // it is valid again once a listing has 8 rows or more.
    bool isValid() const override { return !list_.isNull() && row_ < list_->count(); }
    // A list item is no QObject, so the row is known to Qt by its registered id alone, and
    // window() has to go through the list.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_.isNull() ? nullptr : list_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return list_->item(row_)->text();
        if (t == QAccessible::Description) return placeOf(*list_, row_);
        return {};
    }

    // Item rectangles are in the viewport's coordinates, so the viewport, not the list with its
    // frame, maps them to the screen.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect shown = list_->visualItemRect(list_->item(row_));
        return QRect(list_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = list_->item(row_)->isSelected();
        state.focused = list_->hasFocus() && list_->currentRow() == row_;
        // A row scrolled out of view still exists as a child, but is told as invisible.
        state.invisible = !list_->viewport()->rect().intersects(list_->visualItemRect(list_->item(row_)));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // The first action is the one a screen reader takes as the default.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == pressAction()) {
            // Opening replaces the listing, so this row may then show another folder: from a chain
            // in rows 0 to 2, opening row 5 puts that folder in row 3.
            list_->openFolderAt(row_);
        } else if (name == setFocusAction()) {
            list_->setFocus(Qt::OtherFocusReason);
            list_->setCurrentRow(row_);
        }
    }

private:
    // Becomes null when the list is destroyed, which isValid() checks before any item is read.
    QPointer<FolderList> list_;
    int row_;
};

class FolderListAccessible : public QAccessibleWidget {
public:
    explicit FolderListAccessible(FolderList* list) : QAccessibleWidget(list, QAccessible::List) {}

    // The rows have no QObject whose end would remove them from QAccessible's registry, so they
    // are deleted here by id.
    ~FolderListAccessible() override {
        for (const QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->count(); }

    // Fills the gap up to `index`: with two rows kept, child(4) registers rows 2, 3 and 4. Rows
    // are kept when the listing shrinks, and the bounds check hides them until it grows again.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count()) return nullptr;
        // Kept, one per row, so that a row is always the same object to the
        // assistive technology.
        while (static_cast<int>(items_.size()) <= index) {
            items_.push_back(QAccessible::registerAccessibleInterface(
                new FolderItemAccessible(list(), static_cast<int>(items_.size()))));
        }
        return QAccessible::accessibleInterface(items_[index]);
    }

    // A kept row past the end of the present listing counts as no child.
    int indexOfChild(const QAccessibleInterface* item) const override {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (QAccessible::accessibleInterface(items_[i]) == item) {
                return static_cast<int>(i) < list()->count() ? static_cast<int>(i) : -1;
            }
        }
        return -1;
    }

    // With no current row, currentRow() is -1, which child() answers with null.
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() ? child(list()->currentRow()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QListWidgetItem* item = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item == nullptr ? nullptr : child(list()->row(item));
    }

private:
    FolderList* list() const { return static_cast<FolderList*>(widget()); }

    // The position in the vector is the row number, so ids are only ever appended. Mutable because
    // child() is const and adds to it.
    mutable std::vector<QAccessible::Id> items_;
};

}  // namespace

void installFolderListAccessibility() { installAccessibleFactory(accessibleOf<FolderList, FolderListAccessible>); }

}  // namespace gui
