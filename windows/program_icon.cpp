/*
 * Paints the window icon in code, so no image file is loaded. Each size is drawn afresh from
 * proportions of its own side rather than scaled, which keeps the edges hard. Layers go from the
 * back forward: blue field, diagonals, then the upright cross, each later one covering what lies
 * beneath.
 */
#include "windows/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace windows {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

void drawBand(QPainter& painter, const QColor& colour, int width, QLine line) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(line);
}

}  // namespace

QImage programIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Proportions of the flag, rounded to whole pixels at both sizes.
    const int height = size * 3 / 4;
    const QRect flag(0, (size - height) / 2, size, height);
    // Size 32 gives height 24, flag top 4 and widths 6, 2, 8, 4; size 16 gives 12, 2 and 3, 1, 4,
    // 2.
    const int saltireWhite = size / 6 + 1;
    const int saltireRed = size / 16;
    const int crossWhite = height / 3;
    const int crossRed = height / 6;

    QPainter painter(&image);
    // Hard edges: every pixel is one of the palette's colours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Keeps the thick diagonals' ends out of the transparent strips.
    painter.setClipRect(flag);
    painter.fillRect(flag, kNavy);
    const QLine falling(flag.topLeft(), flag.bottomRight());
    const QLine rising(flag.bottomLeft(), flag.topRight());
    // Both white bands come before either red one, or the second white would cut the first red at
    // the centre.
    for (const QLine& diagonal : {falling, rising}) drawBand(painter, kWhite, saltireWhite, diagonal);
    for (const QLine& diagonal : {falling, rising}) drawBand(painter, kRed, saltireRed, diagonal);
    for (const auto& [colour, width] : {std::pair{kWhite, crossWhite}, std::pair{kRed, crossRed}}) {
        painter.fillRect(flag.left(), flag.top() + (height - width) / 2, size, width, colour);
        painter.fillRect((size - width) / 2, flag.top(), width, height, colour);
    }
    return image;
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {32, 16}) icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

}  // namespace windows
