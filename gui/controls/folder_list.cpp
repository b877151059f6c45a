#include "gui/controls/folder_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "gui/controls/case_order.h"
#include "gui/controls/folder_list_accessible.h"

namespace gui {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 8;

// Indents each folder by its depth, so the chain reads as a tree.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves, by 8 pixels a level: a folder at depth 3 is drawn 24 pixels
        // in.
        indented.rect.adjust(index.data(kDepthRole).toInt() * kIndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
// returned.
std::string lastPart(platform::PathStyle style, const std::string& path) {
    return path.substr(path.find_last_of(platform::separator(style)) + 1);
}

}  // namespace

FolderList::FolderList(SubfolderLister lister, platform::PathStyle style, QWidget* parent)
    : QListWidget(parent), lister_(std::move(lister)), style_(style) {
    setItemDelegate(new IndentingDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    installFolderListAccessibility();
}

void FolderList::setPath(const std::string& drive, const std::string& folder) {
    const std::vector<std::string> subfolders = lister_(folder);
    const bool changedPath = folder != path_;
    drive_ = drive;
    path_ = folder;
    showFolders(subfolders);
    // Read out with the list's name, so a screen reader tells what Add
    // Folder would add, as the label below the list shows it.
    setAccessibleDescription(QString::fromUtf8("Open folder: ") + QString::fromStdString(path_));
    if (changedPath) emit changed();
}

void FolderList::showFolders(const std::vector<std::string>& subfolders) {
    clear();
    std::vector<std::string> chain{drive_};
    for (const std::string& part : platform::folderChain(style_, path_)) {
        if (part.size() > drive_.size()) chain.push_back(part);
    }
    int depth = 0;
    for (const std::string& folder : chain) {
        addFolder(folder, folder == drive_ ? drive_ : lastPart(style_, folder), depth++, true);
    }
    openRow_ = depth - 1;
    setCurrentRow(openRow_);

    std::vector<std::string> names = subfolders;
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return precedesIgnoringCase(QString::fromStdString(a), QString::fromStdString(b));
    });
    const std::string parent = platform::withTrailingSeparator(style_, path_);
    for (const std::string& name : names) addFolder(parent + name, name, depth, false);
}

void FolderList::addFolder(const std::string& path, const std::string& shownName, int depth, bool open) {
    auto* item = new QListWidgetItem(
        style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
        QString::fromStdString(shownName), this);
    // The path's own bytes, so a name that is not valid UTF-8 still opens.
    item->setData(kPathRole, QByteArray::fromStdString(path));
    item->setData(kDepthRole, depth);
}

void FolderList::openFolderAt(int row) {
    const QListWidgetItem* folder = item(row);
    if (folder == nullptr) return;
    try {
        setPath(drive_, folder->data(kPathRole).toByteArray().toStdString());
    } catch (const platform::Failure& failure) {
        emit openFailed(failure);
    }
}

void FolderList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class would go on working with the item after the listing it
    // belongs to has been replaced, so the double click is handled here alone.
    if (const QListWidgetItem* folder = itemAt(event->position().toPoint())) openFolderAt(row(folder));
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (!opens || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // Taken even with nothing highlighted: Enter in the folder list never
    // starts a backup through the window's default button.
    event->accept();
    openFolderAt(currentRow());
}

}  // namespace gui
