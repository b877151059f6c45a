/*
 * Checks the ways out of Form3, the summary shown after a run: Return goes back to Form1, Esc ends
 * the program, and closing the frame goes back without ending. The run's end has to be awaited
 * with waitForSummary() before Form3 is used. Endings are counted in `end.ends`, so a test can go
 * on after one.
 */
#include <QLabel>
#include <QLineEdit>

#include "tests/gui/window_fixture.h"

namespace gui_test {
namespace {

class Form3Test : public WindowTest {};

TEST_F(Form3Test, EnterContinuesAndEscEnds) {
    startProgram();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    ASSERT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});
    EXPECT_EQ(findWindow("Form3")->focusWidget(), control<QWidget>("Form3", "Command1"));
    pressKey("Form3", Qt::Key_Return);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(end.ends, 0);

    // Return has closed the first summary, so a second run is needed to have one for Esc.
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    pressKey("Form3", Qt::Key_Escape);
    EXPECT_EQ(end.ends, 1);
}

TEST_F(Form3Test, ClosingAWindowByItsFrameEndsOnlyFromTheMainWindow) {
    struct Case {
        const char* window;
        std::vector<const char*> reachedBy;  // buttons of the main window
        int ends;
        std::vector<std::string> visibleAfter;
    };
    // Form1's row expects one ending with the window still visible, as the ending is merely
    // counted here. The other two rows expect none and a return to Form1.
    const Case cases[] = {
        {"Form1", {}, 1, {"Form1"}},
        {"Form2", {"Command4"}, 0, {"Form1"}},
        {"Form3", {"Command1"}, 0, {"Form1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // The count lasts across the cases, so Form1's ending would otherwise be added to Form2's
        // expected 0.
        end.ends = 0;
        startProgram();
        const std::string target = control<QLineEdit>("Form1", "Text1")->text().toStdString();
        for (const char* button : c.reachedBy) click("Form1", button);
        if (std::string(c.window) == "Form3") {
            ASSERT_TRUE(waitForSummary());
        }
        findWindow(c.window)->close();
        EXPECT_EQ(end.ends, c.ends);
        EXPECT_EQ(visibleWindows(), c.visibleAfter);
        EXPECT_EQ(control<QLineEdit>("Form1", "Text1")->text().toStdString(), target) << "as Cancel or Continue";
    }
}

}  // namespace
}  // namespace gui_test
