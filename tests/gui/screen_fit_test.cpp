/*
 * Checks how windows are placed on a screen, first through keptOnScreen alone and then with the
 * program's real windows. The table test works on plain rectangles and needs no window. The
 * fixture tests show three windows and compare them with the primary screen's available area. That
 * area's size decides which of the two runs its checks and which skips, so one run on one screen
 * does not cover both.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "tests/gui/window_fixture.h"
#include "gui/form3.h"
#include "gui/program_window.h"

namespace gui_test {
namespace {

using gui::keptOnScreen;

TEST(KeptOnScreen, AWindowThatFitsStaysOneThatDoesNotIsMovedInAndShrunkOnlyWhenLarger) {
    const QRect screen(0, 0, 640, 400);
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char* what;
        QRect area;
        QMargins frame;
        QRect kept;
    };
    // With the frame taken off, 632 x 366 is left, starting at (4, 30). A window 557 x 362 at
    // (116, 121) moves to x = 640 - 4 - 557 = 79 and y = 400 - 4 - 362 = 34. Each axis is treated
    // alone: the 900 wide window shrinks to 632 but keeps its y of 50.
    const Case cases[] = {
        {"fits", {116, 121, 300, 200}, frame, {116, 121, 300, 200}},
        {"fits exactly", {4, 30, 632, 366}, frame, {4, 30, 632, 366}},
        {"past the right and bottom edges", {116, 121, 557, 362}, {}, {83, 38, 557, 362}},
        {"its frame past the edges", {116, 121, 557, 362}, frame, {79, 34, 557, 362}},
        {"past the left and top edges", {-50, -20, 300, 200}, frame, {4, 30, 300, 200}},
        {"wider than the screen", {116, 50, 900, 200}, frame, {4, 50, 632, 200}},
        {"larger than the screen", {116, 121, 900, 700}, frame, {4, 30, 632, 366}},
    };
    for (const Case& c : cases) EXPECT_EQ(keptOnScreen(c.area, c.frame, screen), c.kept) << c.what;
    // The screen's origin is (640, 400) here, so arithmetic that took every screen to start at (0,
    // 0) would move this window.
    EXPECT_EQ(keptOnScreen({700, 500, 100, 100}, {}, {640, 400, 640, 400}), QRect(700, 500, 100, 100))
        << "a screen right of and below the first";
}

// The windows on the screen the test runs on: where they fit at their own
// places nothing moves them; on the SmallScreen test's screen (640 x 400,
// as a 1280 x 800 one at a scale factor of 2) every button is on it.
class ScreenFitTest : public WindowTest {
protected:
    void showEveryWindow() {
        startProgram();
        click("Form1", "Command4");
        windows.push_back(findWindow("Form1"));
        windows.push_back(findWindow("Form2"));
        summary = std::make_unique<gui::Form3>(*program, services());
        summary->showCounts({0, 0, 0});
        windows.push_back(summary.get());
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Non-owning, in the order Form1, Form2, summary, which the tests index by.
    std::vector<QWidget*> windows;
    std::unique_ptr<gui::Form3> summary;
};

TEST_F(ScreenFitTest, WhereTheWindowsFitTheyOpenAtTheirOwnPlaces) {
    // The farthest edges are the main window's, 116 + 557 = 673 and 121 + 362 = 483, so 700 x 500
    // holds all three.
    if (available().width() < 700 || available().height() < 500) GTEST_SKIP() << "the screen is too small";
    showEveryWindow();
    const QRect places[] = {{116, 121, 557, 362}, {299, 176, 201, 284}, {243, 218, 305, 173}};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->geometry(), places[i]) << windows[i]->objectName().toStdString();
    }
}

TEST_F(ScreenFitTest, OnAScreenTooSmallForTheirPlacesEveryButtonIsOnTheScreen) {
    if (available().width() >= 673 && available().height() >= 483) {
        GTEST_SKIP() << "the main window fits this screen at its place: the SmallScreen test runs this";
    }
    showEveryWindow();
    for (QWidget* window : windows) {
        const std::string name = window->objectName().toStdString();
        EXPECT_TRUE(available().contains(window->geometry())) << name;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(available().contains(onScreen)) << name << "." << button->objectName().toStdString();
            // A button can lie within the screen's bounds and still be cut off by a window that
            // was shrunk, so it must be inside its window too.
            EXPECT_TRUE(window->rect().contains(button->geometry())) << name << "." << button->objectName().toStdString();
        }
    }
    EXPECT_EQ(windows[0]->size(), QSize(557, 362)) << "moved, not shrunk";
    // Its edges reach 243 + 305 = 548 and 218 + 173 = 391, within 640 x 400.
    EXPECT_EQ(windows[2]->geometry(), QRect(243, 218, 305, 173)) << "the summary fits at its place";
}

}  // namespace
}  // namespace gui_test
