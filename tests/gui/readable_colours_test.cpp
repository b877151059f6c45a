// The windows' text as it is painted under a light and a dark desktop
// palette: the contrast of every coloured label, list and field, measured
// from the pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPalette>

#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/form3.h"
#include "gui/window_layout.h"

namespace gui_test {
namespace {

using gui::contrastRatio;
using gui::readableOn;

// The two window greys lie on either side of lightness 128, the value the first test takes as the
// border between a light and a dark background.
const QColor kLightWindow(239, 239, 239);
const QColor kDarkWindow(53, 53, 53);

TEST(ReadableColours, AColourIsKeptWhereItIsReadableAndOtherwiseMovedTowardsTheFarSide) {
    // Black on white and a colour on itself give the two ends of the scale, 21 and 1, so the
    // ratios checked below can be read against them.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
    struct Case {
        QColor colour;
        QColor background;
        // True where readableOn must hand back the very same colour, false where it must change
        // it.
        bool kept;
    };
    // By the usual luminance formula red is about 5.3 to 1 on black, but about 3.5 on the light
    // window and 3.1 on the dark one, so the same colour is kept in one row and moved in two
    // others.
    const Case cases[] = {
        {QColor(0, 0, 255), kLightWindow, true},   {QColor(0, 0, 192), Qt::white, true},
        {QColor(255, 0, 0), kLightWindow, false},  {QColor(0, 0, 255), kDarkWindow, false},
        {QColor(255, 0, 0), kDarkWindow, false},   {QColor(0, 0, 192), kDarkWindow, false},
        {QColor(255, 0, 0), Qt::black, true},      {QColor(128, 128, 128), QColor(128, 128, 128), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString() + " on " + c.background.name().toStdString());
        const QColor shown = readableOn(c.colour, c.background);
        EXPECT_GE(contrastRatio(shown, c.background), gui::kReadableContrast);
        EXPECT_EQ(shown == c.colour, c.kept) << shown.name().toStdString();
        // Middle grey on itself has no hue, and its lightness of 128 favours neither side, so only
        // its contrast and the fact that it changed are checked.
        if (!c.kept && c.colour != QColor(128, 128, 128)) {
            // Lightened on a dark background, darkened on a light one, the
            // hue kept: its strongest channel stays the strongest.
            const bool dark = c.background.lightness() < 128;
            // Comparing two bools covers both directions: red has lightness 127, so the result
            // must be above 127 on the dark window and must not be on the light one.
            EXPECT_EQ(shown.lightness() > c.colour.lightness(), dark) << shown.name().toStdString();
            EXPECT_EQ(shown.hue(), c.colour.hue()) << shown.name().toStdString();
        }
    }
}

// The contrast of the text painted in `area` of `image`: the colour most
// pixels have is the background, the pixel that stands out most the ink.
double paintedContrast(const QImage& image, const QRect& area) {
    // The area must lie within the image, and its coordinates count as pixels, which suits a grab
    // at a device pixel ratio of 1.
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // The map is sorted and the comparison strict, so of two equally frequent colours the one
        // with the lower value is the background.
        if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
    }
    // An area of a single colour, or an empty one, stays at 1, so a text that was not painted
    // fails the test.
    double best = 1.0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Smoothed edges fall between background and ink, so the highest ratio comes nearest the
        // true ink. Any frame or icon inside the area would count as ink too, so callers must
        // leave those out.
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    }
    return best;
}

QPalette darkPalette() {
    QPalette dark;
    const QColor light(238, 238, 236);
    for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, kDarkWindow},   {QPalette::WindowText, light},      {QPalette::Base, QColor(42, 42, 42)},
             {QPalette::Text, light},           {QPalette::Button, kDarkWindow},    {QPalette::ButtonText, light},
             {QPalette::Highlight, QColor(21, 83, 158)}, {QPalette::HighlightedText, Qt::white}}) {
        dark.setColor(QPalette::All, role, colour);
    }
    // These must follow the loop: QPalette::All also writes the disabled group and would overwrite
    // them.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(145, 145, 145));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(145, 145, 145));
    return dark;
}

// The palette belongs to the whole application, so it is saved before each test and put back
// afterwards, or later tests would run under the dark one.
class ReadableWindowsTest : public WindowTest {
protected:
    void SetUp() override {
        // The measurement needs painted glyphs, so without a font the test is skipped rather than
        // failed.
        if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no fonts on this platform";
        test_support::makeFolders(disk / "drawings-of-the-year-2026");
        saved = QApplication::palette();
    }
    void TearDown() override { QApplication::setPalette(saved); }

    QPalette saved;
};

TEST_F(ReadableWindowsTest, EveryListFieldAndColouredLabelIsReadableUnderALightAndADarkPalette) {
    const std::pair<const char*, QPalette> palettes[] = {{"light", QPalette(kLightWindow)}, {"dark", darkPalette()}};
    for (const auto& [paletteName, palette] : palettes) {
        SCOPED_TRACE(paletteName);
        // Set before the windows are built, so that they choose their colours under this palette.
        QApplication::setPalette(palette);
        // The saved selection gives List1 the entry that is measured below as item 0.
        writeSelection(disk.path(), {disk / "drawings-of-the-year-2026"});
        startProgram();
        gui::Form3 summary(*program, services());
        summary.showCounts({4, 3, 1});

        QWidget* form1 = findWindow("Form1");
        // Converts a rectangle within a control to Form1's coordinates, those of the one picture
        // all these areas are read from.
        const auto areaOf = [form1](QWidget* control, QRect inside) {
            return QRect(control->mapTo(form1, inside.topLeft()), inside.size());
        };
        struct Measured {
            const char* name;
            QRect area;
        };
        std::vector<Measured> areas;
        for (const char* label : {"Label6", "Label2", "Label4"}) {
            QWidget* shown = control<QWidget>("Form1", label);
            areas.push_back({label, areaOf(shown, shown->rect())});
        }
        for (const char* field : {"Text1", "Text2"}) {
            QWidget* shown = control<QWidget>("Form1", field);
            // Three pixels are taken off each side to keep the field's frame from being measured
            // as ink.
            areas.push_back({field, areaOf(shown, shown->rect().adjusted(3, 3, -3, -3))});
        }
        QWidget* drive1 = control<QWidget>("Form1", "Drive1");
        areas.push_back({"Drive1", areaOf(drive1, QRect(3, 3, drive1->width() * 2 / 3, drive1->height() - 6))});
        // A folder that is neither highlighted nor open, right of its icon.
        auto* dir1 = control<gui::FolderList>("Form1", "Dir1");
        QListWidgetItem* folder = dir1->item(dir1->count() - 1);
        ASSERT_NE(dir1->currentItem(), folder);
        const QRect row = dir1->visualItemRect(folder);
        // Item rectangles are relative to the viewport, so the mapping starts there. In a row 200
        // wide this takes the right 100; a name too short to reach them would leave bare
        // background and a contrast of 1.
        areas.push_back({"Dir1", QRect(dir1->viewport()->mapTo(form1, row.topLeft() + QPoint(row.width() / 2, 0)),
                                       QSize(row.width() / 2, row.height()))});
        auto* list1 = control<QListWidget>("Form1", "List1");
        // With no selected and no current row the entry is painted in its ordinary colours, not
        // the highlight's.
        list1->clearSelection();
        list1->setCurrentRow(-1);
        const QRect entry = list1->visualItemRect(list1->item(0));
        areas.push_back({"List1", QRect(list1->viewport()->mapTo(form1, entry.topLeft()), entry.size())});

        // Taken once the list's state is settled, so every area is read from the same picture.
        const QImage repainted = form1->grab().toImage();
        for (const Measured& measured : areas) {
            const double contrast = paintedContrast(repainted, measured.area);
            EXPECT_GE(contrast, gui::kReadableContrast) << measured.name << " at " << contrast << " : 1";
        }

        const QImage counts = summary.grab().toImage();
        for (const char* label : {"Label2", "Label4", "Label5"}) {
            // geometry() is relative to the label's parent, so it fits this picture for labels
            // placed directly on the form.
            const double contrast = paintedContrast(counts, summary.findChild<QWidget*>(label)->geometry());
            EXPECT_GE(contrast, gui::kReadableContrast) << "Form3." << label << " at " << contrast << " : 1";
        }
        // Ends this program so that the next palette starts with newly built windows.
        program.reset();
    }
}

}  // namespace
}  // namespace gui_test
