// The program's icon at the sizes an icon theme and a Windows icon file take,
// and its scalable form (the 16 and 32 pixel palette pictures are in
// controls_test.cpp).
#include <gtest/gtest.h>

#include <QPainter>
#include <QXmlStreamReader>

#include "gui/program_icon.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// The share of pixels of `a` and `b` that differ by more than a quarter of a
// channel: smoothed edges may differ by less.
double differingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (most > 64) ++differing;
        }
    }
    return double(differing) / (a.width() * a.height());
}

double shareOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour.rgba();
    }
    return double(count) / (image.width() * image.height());
}

TEST(ProgramIconSizes, AreTheFlagCentredAndInItsProportionsAtEverySize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage image = gui::programIconImage(size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        const int top = (size - size * 3 / 4) / 2;
        for (int x = 0; x < size; ++x) {
            EXPECT_EQ(qAlpha(image.pixel(x, top - 1)), 0) << size << ": above the flag at " << x;
            EXPECT_EQ(qAlpha(image.pixel(x, size - top)), 0) << size << ": below the flag at " << x;
            EXPECT_EQ(qAlpha(image.pixel(x, top)), 255) << size << ": the flag's top row at " << x;
        }
        EXPECT_EQ(QColor(image.pixel(size / 2, size / 2)), kRed) << size << ": the red cross at the centre";
        // Off-centre bands or a lost part show in the mirror images and the
        // colours' shares.
        // The cross's red band stands in the middle of the flag, across and
        // down: its run through the centre, along the left edge and the top.
        const auto redRun = [&](QPoint from, QPoint step) {
            QPoint first = from, last = from;
            while (image.pixel(first - step) == kRed.rgba()) first -= step;
            while (image.pixel(last + step) == kRed.rgba()) last += step;
            return std::pair{first, last};
        };
        const auto [downFirst, downLast] = redRun({0, size / 2}, {0, 1});
        EXPECT_EQ(downFirst.y() - top, size - top - 1 - downLast.y()) << size << ": the bar, down the left edge";
        const auto [acrossFirst, acrossLast] = redRun({size / 2, top}, {1, 0});
        EXPECT_EQ(acrossFirst.x(), size - 1 - acrossLast.x()) << size << ": the upright, along the top";
        EXPECT_GT(shareOf(image, kNavy), 0.08) << size;
        EXPECT_GT(shareOf(image, kRed), 0.20) << size;
        // Smoothed diagonals from edge to edge leave the flag the same turned
        // half round.
        if (size > 32) {
            EXPECT_EQ(differingShare(image, image.mirrored(true, true)), 0.0) << size;
        }
    }
}

// Paints the shapes the scalable file holds (its rectangles and lines
// within its clip), as an SVG viewer would.
QImage painted(const QByteArray& svg) {
    QXmlStreamReader reader(svg);
    QImage image;
    QPainter painter;
    const auto number = [&](const char* name) { return reader.attributes().value(name).toDouble(); };
    bool clip = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = reader.name();
        if (name == QLatin1String("svg")) {
            image = QImage(int(number("width")), int(number("height")), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            painter.begin(&image);
            painter.setRenderHint(QPainter::Antialiasing);
        } else if (name == QLatin1String("clipPath")) {
            clip = true;
        } else if (name == QLatin1String("rect") && clip) {
            painter.setClipRect(QRectF(number("x"), number("y"), number("width"), number("height")));
            clip = false;
        } else if (name == QLatin1String("rect")) {
            painter.fillRect(QRectF(number("x"), number("y"), number("width"), number("height")),
                             QColor(reader.attributes().value("fill")));
        } else if (name == QLatin1String("line")) {
            QPen pen(QColor(reader.attributes().value("stroke")), number("stroke-width"));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QLineF(number("x1"), number("y1"), number("x2"), number("y2")));
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return image;
}

TEST(ProgramIconSizes, TheScalableFileIsTheSamePicture) {
    const QImage svg = painted(gui::programIconSvg());
    ASSERT_EQ(svg.size(), QSize(gui::kScalableIconSize, gui::kScalableIconSize));
    EXPECT_LT(differingShare(svg, gui::programIconImage(gui::kScalableIconSize)), 0.01);
}

}  // namespace
