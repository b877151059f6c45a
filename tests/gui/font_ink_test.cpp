// The windows' text as it is painted: the bold face drawn bold and every
// letter drawn, measured in the pixels a label paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "gui/window_layout.h"

namespace {

// The ink of `text` in `font`: how much darker than the label's background
// its pixels are, summed, in whole pixels of black.
int inkOf(const QString& text, const QFont& font) {
    QLabel label(text);
    label.setFont(font);
    label.adjustSize();
    const QImage image = label.grab().toImage();
    const int background = qGray(label.palette().color(QPalette::Window).rgb());
    long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += std::max(0, background - qGray(image.pixel(x, y)));
    }
    return static_cast<int>(ink / 255);
}

QFont regularOf(QFont font) {
    font.setBold(false);
    return font;
}

class FontInk : public testing::Test {
protected:
    void SetUp() override {
        // Qt's offscreen platform on Windows finds no fonts at all; the
        // Windows step runs these tests again on the windows platform.
        if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no fonts on the " << qPrintable(qApp->platformName()) << " platform";
    }
};

TEST_F(FontInk, TheWindowsBoldTextIsDrawnBolderThanRegular) {
    for (double points : {8.25, 15.75}) {
        const QFont bold = gui::arialBold(points);
        const QString text = "Select Drive and Folder :";
        const int boldInk = inkOf(text, bold);
        const int regularInk = inkOf(text, regularOf(bold));
        ASSERT_GT(regularInk, 0) << points << " pt";
        // Bold stems are about half as wide again; a bold face hinted to the
        // regular one's stems comes within a few per cent of it.
        EXPECT_GE(boldInk * 100, regularInk * 115) << points << " pt: bold " << boldInk << ", regular " << regularInk;
    }
}

TEST_F(FontInk, ACapitalIIsDrawnInTheWindowsFontAndInTheDefaultOne) {
    const std::pair<const char*, QFont> fonts[] = {
        {"Arial bold", gui::arialBold()},
        {"Arial", regularOf(gui::arialBold())},
        {"the default font", QApplication::font()},
    };
    for (const auto& [name, font] : fonts) {
        const int withI = inkOf("INFO", font);
        const int withoutI = inkOf("NFO", font);
        const int oneL = inkOf("l", font);
        ASSERT_GT(oneL, 0) << name;
        // An I is a stem like an l's, give or take its hinting.
        EXPECT_GE((withI - withoutI) * 2, oneL) << name << " (" << qPrintable(font.family()) << "): INFO " << withI
                                                << ", NFO " << withoutI << ", l " << oneL;
    }
}

// The rows of a button that its caption inks: the button painted with its
// caption against the same button painted without.
int captionRows(QPushButton* button) {
    const QImage with = button->grab().toImage();
    const QString caption = button->text();
    button->setText(QString());
    const QImage without = button->grab().toImage();
    button->setText(caption);
    int rows = 0;
    for (int y = 0; y < with.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < with.width() && !inked; ++x) {
            inked = std::abs(qGray(without.pixel(x, y)) - qGray(with.pixel(x, y))) > 32;
        }
        rows += inked ? 1 : 0;
    }
    return rows;
}

// View Log File, the one button of 255 twips, shows its caption whole, the
// g's descender included: as many rows as the caption inks in a button of
// twice that height.
TEST_F(FontInk, TheLowButtonsCaptionIsDrawnWhole) {
    QWidget window;
    QPushButton* low = gui::makeButton(&window, "Command7", "&View Log File", {6600, 120, 1575, 255}, "");
    QPushButton* high = gui::makeButton(&window, "High", "&View Log File", {6600, 600, 1575, 510}, "");
    const int lowRows = captionRows(low);
    ASSERT_GT(lowRows, 0);
    EXPECT_EQ(lowRows, captionRows(high)) << "the low button's caption is cut";
}

}  // namespace
