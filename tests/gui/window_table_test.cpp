/*
 * Checks the program's three windows against tables of captions, tips, places, fonts and tab
 * positions, and checks how their controls are painted. Each test first calls createEveryWindow(),
 * which clicks through the program so that all three windows can be found by name. The table test
 * then walks kWindows and, for each window, its rows of kControls. The two painting tests grab
 * controls as images and read their pixels, so they see what is drawn and not just what is set.
 */
#include <QAbstractButton>
#include <QLabel>
#include <algorithm>
#include <map>

#include "tests/gui/window_fixture.h"
#include "gui/web_address.h"

namespace gui_test {
namespace {

// What one control must look like. Window and name together are the key, since the windows reuse
// names such as Label1.
struct Row {
    const char* window;
    const char* name;
    // Compared with its & shortcut marks. An empty string is compared too, so Check1 must have no
    // text, while nullptr skips the check.
    const char* caption;  // nullptr: the control shows content, not a caption
    // Compared exactly, blanks at the end included; an empty string demands that there is no tip.
    const char* tip;
    // Orders the rows within one window. Controls that take no focus have a number too, but drop
    // out before the Tab order is compared.
    int tab;
    // Relative to the window, which is the parent of the control.
    int left, top, width, height;  // twips
    double points;                 // "Arial" bold; 0: the default font
};

// Rows may stand in any order within a window, as the test sorts them by `tab`.
const Row kControls[] = {
    {"Form1", "Label1", "Select Drive and Folder :", "", 2, 240, 120, 2415, 255, 8.25},
    {"Form1", "Drive1", nullptr, "Select Drive Here", 0, 240, 480, 2415, 330, 8.25},
    {"Form1", "Dir1", nullptr, "Select folder to Backup Here", 1, 240, 855, 2415, 2010, 8.25},
    {"Form1", "Label5", "Folders Selected :", "", 15, 2880, 120, 1575, 255, 8.25},
    {"Form1", "List1", nullptr, "Folders Selected for Backup", 11, 2880, 480, 5295, 2370, 8.25},
    {"Form1", "Command5", "Add &Folder >>", "Click here to add folder to folder list", 3, 240, 3000, 1335, 375, 8.25},
    {"Form1", "Label6", nullptr, "", 16, 1680, 3120, 3615, 255, 8.25},
    {"Form1", "Command6", "<< Clear &Item", "Click here to clear a folder form the list", 4, 5400, 3000, 1335, 375, 8.25},
    {"Form1", "Command3", "<< C&lear &List", "Click here to clear the whole list", 5, 6840, 3000, 1335, 375, 8.25},
    {"Form1", "Label3", "&Target :", "", 12, 240, 3600, 735, 255, 8.25},
    {"Form1", "Text1", nullptr, "Target Folder", 13, 1080, 3600, 5535, 285, 8.25},
    {"Form1", "Command4", "&Browse", "Click here to browse for the target folder", 6, 6840, 3600, 1335, 375, 8.25},
    {"Form1", "Command1", "&Start Backup", "Click here to Start the Backup", 7, 240, 4200, 1335, 375, 8.25},
    {"Form1", "Label2", "Brisquel Drawing Backup", "Brisquel Drawing Backup ", 17, 1680, 4200, 4935, 375, 15.75},
    {"Form1", "Command2", "&Cancel", "Click here to Cancel", 9, 6840, 4200, 1335, 375, 8.25},
    {"Form1", "Check1", "", "", 8, 240, 4680, 255, 255, 0},
    {"Form1", "Label7", "Backup ALL File Types", "", 19, 600, 4680, 1935, 255, 8.25},
    {"Form1", "Label4", gui::kMakerAddress, "Click here to visit Brisquel", 14, 3120, 4680, 2175, 255, 8.25},
    {"Form1", "Command7", "&View Log File", "Click here to view the Log File", 10, 6600, 120, 1575, 255, 8.25},
    {"Form1", "Text2", nullptr, "Progress Bar", 18, 240, 5040, 7935, 285, 8.25},

    {"Form2", "Label1", "Select Drive and Folder :", "", 4, 240, 120, 2295, 255, 8.25},
    {"Form2", "Drive1", nullptr, "Select Drive", 0, 240, 480, 2535, 315, 0},
    {"Form2", "Dir1", nullptr, "Select Folder to backup to.", 1, 240, 960, 2535, 2565, 0},
    {"Form2", "Command1", "&OK", "Click her to Proceed", 2, 240, 3720, 1215, 375, 8.25},
    {"Form2", "Command2", "&Cancel", "Click Here to Cancel", 3, 1680, 3720, 1095, 375, 8.25},

    {"Form3", "Picture1", nullptr, "", 10, 120, 0, 495, 495, 0},
    {"Form3", "Label1", "Brisquel Drawing Backup Complete", "", 0, 720, 120, 3375, 255, 8.25},
    {"Form3", "Label2", nullptr, "", 4, 960, 600, 735, 255, 8.25},
    {"Form3", "Label3", "Files Processed", "", 5, 1800, 600, 2655, 255, 8.25},
    {"Form3", "Label4", nullptr, "", 6, 960, 960, 735, 255, 8.25},
    {"Form3", "Label6", "Files Backed Up", "", 8, 1800, 960, 2655, 255, 8.25},
    {"Form3", "Label5", nullptr, "", 7, 960, 1320, 735, 255, 8.25},
    {"Form3", "Label7", "Files NOT Backed Up", "", 9, 1800, 1320, 2655, 255, 8.25},
    {"Form3", "Command1", "&Continue", "Select to Continue with Backup", 1, 120, 2040, 1455, 375, 8.25},
    {"Form3", "Command2", "&Exit", "Select to Exit", 2, 1680, 2040, 1335, 375, 8.25},
    {"Form3", "Command3", "&View Log File", "View the Log File", 3, 3120, 2040, 1335, 375, 8.25},
};

// What one window must look like. Left and top are screen positions of the client area, because
// QWidget::geometry() leaves the frame out.
struct WindowRow {
    const char* name;
    const char* caption;
    int left, top, width, height;  // client area, twips
};

const WindowRow kWindows[] = {
    {"Form1", "Brisquel Drawing Backup", 1740, 1815, 8355, 5430},
    {"Form2", "Browse", 4485, 2640, 3015, 4260},
    {"Form3", "Brisquel Drawing Backup", 3645, 3270, 4575, 2595},
};

// There are 1440 twips to an inch, so 15 make one pixel at 96 dots per inch. The division drops
// any remainder, but the table values are multiples of 15: Form1's 8355 by 5430 becomes exactly
// 557 by 362.
QRect pixels(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// Handles buttons, check boxes among them, and labels. A control of another kind fails the test,
// so its row needs nullptr as caption.
QString captionOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    ADD_FAILURE() << "no caption on " << control->objectName().toStdString();
    return {};
}

// The controls of `window` that take the focus, in the order Tab visits them.
std::vector<std::string> tabVisits(QWidget* first, const std::vector<std::string>& names) {
    // Follows Qt's focus chain, a ring that also holds widgets Tab does not stop at, hence the
    // filter by name below.
    std::vector<std::string> visits;
    QWidget* at = first;
    // Normally ends on coming back to `first`. The size limit stops a walk that never does: with
    // three names it ends at the fourth visit, and the longer list then fails the comparison.
    do {
        const std::string name = at->objectName().toStdString();
        // The inner parts of a compound control have another parent, so they are not counted as
        // visits.
        if (at->parentWidget() == first->window() && std::find(names.begin(), names.end(), name) != names.end()) {
            visits.push_back(name);
        }
        at = at->nextInFocusChain();
    } while (at != first && visits.size() <= names.size());
    return visits;
}

// The colour that fills most of a control's inside, as the control paints it.
QColor fieldColour(QWidget* control) {
    // grab() renders the widget itself, so this works for a window that is hidden by now.
    const QImage image = control->grab().toImage();
    std::map<QRgb, int> pixels;
    // Pixels skipped on each side so that the border is not counted. At one image pixel per widget
    // pixel, Form1's Drive1 of 161 by 22 leaves 155 by 16 to count.
    constexpr int kFrame = 3;
    for (int y = kFrame; y < image.height() - kFrame; ++y) {
        for (int x = kFrame; x < image.width() - kFrame; ++x) ++pixels[image.pixel(x, y)];
    }
    // Text and arrows cover fewer pixels than the field behind them, so the most frequent colour
    // is the field's.
    const auto most = std::max_element(pixels.begin(), pixels.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // A control too small for the margins yields no pixels; the invalid colour returned then does
    // not equal white.
    return most == pixels.end() ? QColor() : QColor(most->first);
}

// The top row of the pixels a label's text inks, as the label paints itself
// over its window's background; -1 when it inks none.
int topInkedRow(QLabel* label) {
    const QImage image = label->grab().toImage();
    // Taken from the palette, not from a corner pixel, which the text might ink.
    const QColor background = label->palette().color(QPalette::Window);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            // The largest difference of the three channels counts, so coloured text is found as
            // well: pure blue on a grey of 240 differs by 15 in blue but by 240 in red.
            const int difference = std::max({std::abs(pixel.red() - background.red()),
                                             std::abs(pixel.green() - background.green()),
                                             std::abs(pixel.blue() - background.blue())});
            // Passes over the faint edges of smoothed letters: a grey of 200 on 240 differs by 40
            // and is no ink.
            if (difference > 96) return y;
        }
    }
    return -1;
}

// Adds to WindowTest the clicks that bring up all three windows, so they are tested as the program
// itself creates them.
class WindowTableTest : public WindowTest {
protected:
    // Order matters: Form2 is opened and cancelled before the backup starts, and Form3 comes up
    // when the run is over.
    void createEveryWindow() {
        startProgram();
        click("Form1", "Command4");
        click("Form2", "Command2");
        click("Form1", "Command1");
        // Form3 must be up before its button is clicked; on a timeout the assertion leaves this
        // function without that click.
        ASSERT_TRUE(waitForSummary());
        click("Form3", "Command1");
    }
};

TEST_F(WindowTableTest, EveryWindowAndControlHasItsNameCaptionTipPlaceFontAndTabOrder) {
    createEveryWindow();
    for (const WindowRow& w : kWindows) {
        SCOPED_TRACE(w.name);
        QWidget* window = findWindow(w.name);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), w.caption);
        EXPECT_EQ(window->geometry(), pixels(w.left, w.top, w.width, w.height));
        EXPECT_FALSE(window->windowIcon().isNull());
        // Masking with `frame` tests these four flags and lets the window have others.
        const Qt::WindowFlags frame = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                      Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        EXPECT_EQ(window->windowFlags() & frame, frame);

        std::vector<const Row*> rows;
        for (const Row& row : kControls) {
            if (std::string(row.window) == w.name) rows.push_back(&row);
        }
        // The loop below gathers the focusable names in this order, which makes them the expected
        // Tab order.
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->tab < b->tab; });
        std::vector<std::string> focusable;
        for (const Row* row : rows) {
            SCOPED_TRACE(row->name);
            QWidget* shown = control<QWidget>(w.name, row->name);
            ASSERT_NE(shown, nullptr);
            if (row->caption) {
                EXPECT_EQ(captionOf(shown), QString::fromUtf8(row->caption));
            }
            EXPECT_EQ(shown->toolTip(), QString::fromUtf8(row->tip));
            EXPECT_EQ(shown->geometry(), pixels(row->left, row->top, row->width, row->height));
            // A row with 0 points leaves the font unchecked.
            if (row->points > 0) {
                EXPECT_EQ(shown->font().family(), "Arial");
                EXPECT_DOUBLE_EQ(shown->font().pointSizeF(), row->points);
                EXPECT_TRUE(shown->font().bold());
            }
            // The control's own focus policy decides, so the numbers left may have gaps.
            if (shown->focusPolicy() != Qt::NoFocus) focusable.push_back(row->name);
        }
        ASSERT_FALSE(focusable.empty());
        // Starts at the lowest tab position; the walk must give the same names in the same order.
        EXPECT_EQ(tabVisits(control<QWidget>(w.name, focusable.front().c_str()), focusable), focusable);
    }
}

TEST_F(WindowTableTest, ListsTextBoxesAndDriveListsArePaintedWhite) {
    createEveryWindow();
    const std::pair<const char*, const char*> white[] = {
        {"Form1", "Drive1"}, {"Form1", "Dir1"}, {"Form1", "List1"}, {"Form1", "Text1"},
        {"Form1", "Text2"},  {"Form2", "Drive1"}, {"Form2", "Dir1"},
    };
    for (const auto& [window, name] : white) {
        // The message names the pair, as this loop sets no trace.
        EXPECT_EQ(fieldColour(control<QWidget>(window, name)), QColor(Qt::white)) << window << "." << name;
    }
}

TEST_F(WindowTableTest, EveryLabelDrawsItsTextFromItsTopEdge) {
    createEveryWindow();
    // Labels of one font ink their first row at one height: the cap height
    // below the top edge, give or take a pixel for round letters.
    std::map<std::string, int> tops;
    for (const WindowRow& w : kWindows) {
        for (QLabel* label : findWindow(w.name)->findChildren<QLabel*>()) {
            // A label without text inks nothing, and Form1's Label2 at 15.75 points has a
            // different cap height.
            if (label->text().isEmpty() || label->font().pointSizeF() != 8.25) continue;
            // The window is part of the key, or labels of the same name would overwrite each
            // other.
            tops[std::string(w.name) + "." + label->objectName().toStdString()] = topInkedRow(label);
        }
    }
    // Guards against a comparison of too few labels. The table has ten captioned labels at 8.25
    // points: five in Form1, one in Form2 and four in Form3; labels that show content can add to
    // these.
    ASSERT_GE(tops.size(), 10u);
    // Rows count downwards, so `lowest` is the label whose text starts nearest its top edge.
    const auto [lowest, highest] = std::minmax_element(
        tops.begin(), tops.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A -1 here means that a label with text drew nothing visible.
    EXPECT_GE(lowest->second, 0);
    // First rows 3 and 4 pass, 3 and 5 fail, and the message names the two labels furthest apart.
    EXPECT_LE(highest->second - lowest->second, 1) << lowest->first << " and " << highest->first;
}

}  // namespace
}  // namespace gui_test
