/*
 * Tests the folder list, the sorted list box, the drive catalog and the program icon without
 * starting the whole program. The folder list tests share a fixture that builds a small tree on
 * disk and opens the list at its jobs folder; they then move the list by setPath or by simulated
 * mouse and key input, and compare its path, its rows and the signals it sent. The other tests
 * compare results with tables or, for sorting, with std::stable_sort on the same entries.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <random>
#include <set>

#include "platform/listing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/drive_catalog.h"
#include "gui/controls/folder_list.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/program_icon.h"

namespace {

using platform::PathStyle;
using test_support::makeFolders;

class FolderListTest : public ::testing::Test {
protected:
    // The list gets its subfolders through the function passed in, here the platform's own
    // listing, so these tests read real folders.
    FolderListTest() : list(platform::subfoldersOf, platform::hostStyle(), nullptr) {
        for (const char* name : {"2001", "Beta", "alpha"}) makeFolders(in(name));
        test_support::makeHiddenFolder(jobs, "hidden");
        test_support::writeFile(in("plan.dwg"), "");
        list.resize(200, 600);
        // Comes after the folders are made, because the expected rows are those found when the
        // path is set.
        list.setPath(gui_test::rootOf(jobs), jobs);
    }
    // Declared before jobs and list: jobs is built from it, and members are destroyed in reverse
    // order, so the list goes before the folders it shows.
    test_support::TempDir disk;
    // `name` in the jobs folder.
    std::string in(const std::string& name) const { return disk / ("jobs/" + name); }
    std::string jobs = disk / "jobs";
    gui::FolderList list;
};

TEST_F(FolderListTest, ShowsTheChainFromTheRootThenTheSubfoldersWithoutHiddenOnes) {
    const std::vector<std::string> paths = gui_test::shownFolders(list);
    ASSERT_GE(paths.size(), 5u);
    EXPECT_EQ(paths.front(), gui_test::rootOf(jobs));
    // Only the last four rows are fixed, the open folder and its three subfolders; the rows above
    // depend on where the temporary folder lies. The subfolders sort without regard to case, so
    // alpha comes before Beta, and neither the hidden folder nor plan.dwg appears.
    EXPECT_EQ(std::vector<std::string>(paths.end() - 4, paths.end()),
              (std::vector<std::string>{jobs, in("2001"), in("alpha"), in("Beta")}));
    // With seven rows, for example, jobs is row 3 and its subfolders are rows 4 to 6.
    EXPECT_EQ(list.currentRow(), static_cast<int>(paths.size()) - 4) << "the open folder is highlighted";
}

TEST_F(FolderListTest, AFolderThatCannotBeListedKeepsThePreviousPath) {
    QSignalSpy changes(&list, &gui::FolderList::changed);
    const std::vector<std::string> before = gui_test::shownFolders(list);
    // One path does not exist and the other is a file. setPath must throw for both before it
    // changes the path or the rows or sends a signal.
    for (const std::string& bad : {disk / "missing", in("plan.dwg")}) {
        EXPECT_THROW(list.setPath(gui_test::rootOf(bad), bad), platform::Failure) << bad;
        EXPECT_EQ(list.path(), jobs);
        EXPECT_EQ(gui_test::shownFolders(list), before);
    }
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(FolderListTest, AClickOnlyHighlightsADoubleClickOpens) {
    // Created after the fixture's own setPath, so the count starts at zero with jobs already open.
    QSignalSpy changes(&list, &gui::FolderList::changed);
    list.show();
    gui_test::highlightFolder(&list, in("alpha"));
    // Moves the highlight by key as well, which must not open a folder either.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.path(), jobs);
    EXPECT_EQ(changes.count(), 0);

    gui_test::openFolder(&list, in("alpha"));
    EXPECT_EQ(list.path(), in("alpha"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(FolderListTest, OnADriveThatIsAMountPointTheChainStartsThereAndGoesNoHigher) {
    list.show();
    // The root passed here is jobs itself and not the root of the file system, so the chain is
    // just jobs and alpha, and alpha has no subfolders to add.
    list.setPath(jobs, in("alpha"));
    EXPECT_EQ(gui_test::shownFolders(list), (std::vector<std::string>{jobs, in("alpha")}));
    EXPECT_EQ(list.item(0)->text().toStdString(), jobs) << "the drive is named as the drive list names it";

    gui_test::openFolder(&list, jobs);
    EXPECT_EQ(list.path(), jobs);
    EXPECT_EQ(gui_test::shownFolders(list).front(), jobs) << "the drive's root has no parent in the list";
}

TEST_F(FolderListTest, AFolderThatVanishedBeforeItsDoubleClickIsReportedNotOpened) {
    QSignalSpy failures(&list, &gui::FolderList::openFailed);
    list.show();
    // Removed after the list was filled, so the row for Beta is still there to be double-clicked.
    // The failure arrives as the openFailed signal, where a direct setPath would throw.
    std::filesystem::remove(in("Beta"));
    gui_test::openFolder(&list, in("Beta"));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(list.path(), jobs);
}

TEST(SortedListBox, SortsWithoutRegardToCaseKeepingEqualEntriesInTheirOrder) {
    gui::SortedListBox box(nullptr);
    // "/JOBS/A" and "/jobs/a" differ only in case, so they stay in the order they were added,
    // though "/jobs/b" went in before both.
    for (const char* entry : {"/jobs/b", "/JOBS/A", "/jobs/a", "/Jobs/C"}) box.addEntry(entry);
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"/JOBS/A", "/jobs/a", "/jobs/b", "/Jobs/C"}));

    // Many entries, many of them equal but for case, in a fixed random order:
    // the list ends as a stable sort without regard to case leaves them.
    std::mt19937 random(8);
    std::vector<std::string> added;
    for (int i = 0; i < 500; ++i) {
        // Case aside there are only 40 different texts for 500 entries, so many ties are certain,
        // and the two spellings show whether their order was kept.
        added.push_back(std::string(random() % 2 ? "/J" : "/j") + std::to_string(random() % 40));
    }
    gui::SortedListBox many(nullptr);
    for (const std::string& entry : added) many.addEntry(entry);
    std::vector<std::string> expected = added;
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(many.entries(), expected);
}

TEST(DriveCatalog, ADriveOpensAtTheStartFolderOnlyWhenItHoldsIt) {
    struct Case {
        PathStyle style;
        std::vector<std::string> roots;
        std::string start;
        std::vector<std::string> opensAt;
    };
    // The start folder goes to the drive with the longest root that holds it: "/media/card/jobs"
    // opens on "/media/card" and leaves "/" at its root. "/media/cardx" merely begins with the
    // same letters, so it belongs to "/". On Windows "c:\\jobs" matches "C:\\" and keeps its own
    // spelling.
    const Case cases[] = {
        {PathStyle::Posix, {"/", "/media/card"}, "/home/ann", {"/home/ann", "/media/card"}},
        {PathStyle::Posix, {"/", "/media/card"}, "/media/card/jobs", {"/", "/media/card/jobs"}},
        {PathStyle::Posix, {"/", "/media/card"}, "/media/cardx", {"/media/cardx", "/media/card"}},
        {PathStyle::Windows, {"A:\\", "C:\\"}, "c:\\jobs", {"A:\\", "c:\\jobs"}},
    };
    for (const Case& c : cases) {
        const gui::DriveCatalog catalog{c.roots, c.start};
        for (std::size_t drive = 0; drive < c.roots.size(); ++drive) {
            EXPECT_EQ(catalog.currentFolderOf(c.style, drive), c.opensAt[drive]) << c.start << " drive " << drive;
        }
    }
}

TEST(ProgramIcon, IsTheFlagInBothSizesInTheClassicSixteenColours) {
    const std::set<QRgb> classic = {
        qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    for (int size : {32, 16}) {
        const QImage image = gui::programIconImage(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        std::set<QRgb> used;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Transparent pixels are left out of the colours; each of the others must be fully
                // opaque, so half-transparent edges fail.
                if (qAlpha(pixel) == 0) continue;
                ASSERT_EQ(qAlpha(pixel), 255) << size << " at " << x << "," << y;
                ASSERT_TRUE(classic.count(pixel | 0xff000000u)) << size << " at " << x << "," << y;
                used.insert(pixel);
            }
        }
        // An exact match and not a subset: a missing colour fails as well as an extra one, even if
        // the extra one is among the sixteen.
        EXPECT_EQ(used, (std::set<QRgb>{qRgb(0, 0, 128), qRgb(255, 0, 0), qRgb(255, 255, 255)})) << size;
        // For the two sizes this is the pixel at 16,16 and at 8,8.
        EXPECT_EQ(QColor(image.pixel(size / 2, size / 2)), QColor(255, 0, 0)) << "the red cross at the centre";
    }
}

}  // namespace
