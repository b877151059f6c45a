#include "gui/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <array>

namespace gui {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

// The nearest width to `width` with the parity of `span`, so that a band
// stands centred on whole pixels.
int centredWidth(int width, int span) { return width - (width - span) % 2; }

// The flag's parts at `size` pixels, rounded to whole pixels: the picture
// and the scalable file are both drawn from it.
struct Flag {
    explicit Flag(int size)
        : size(size),
          height(size * 3 / 4),
          top((size - height) / 2),
          saltireWhite(size / 6 + 1),
          saltireRed(size / 16),
          crossWhite(centredWidth(height / 3, height)),
          crossRed(centredWidth(height / 6, height)) {}

    QRect area() const { return {0, top, size, height}; }
    // The diagonals through the corner pixels' centres, as the hard-edged
    // pictures have always been drawn.
    std::array<QLine, 2> pixelDiagonals() const {
        return {QLine(area().topLeft(), area().bottomRight()), QLine(area().bottomLeft(), area().topRight())};
    }
    // The diagonals from corner to corner of the area's edges, for smoothed
    // and scalable pictures, which they leave symmetric.
    std::array<QLineF, 2> edgeDiagonals() const {
        const QRectF edges(area());
        return {QLineF(edges.topLeft(), edges.bottomRight()), QLineF(edges.bottomLeft(), edges.topRight())};
    }
    QRect crossBar(int width) const { return {0, top + (height - width) / 2, size, width}; }
    QRect crossUpright(int width) const { return {(size - width) / 2, top, width, height}; }

    int size;
    int height;
    int top;
    int saltireWhite;
    int saltireRed;
    int crossWhite;
    int crossRed;
};

template <class Line>
void drawSaltire(QPainter& painter, const Flag& flag, const std::array<Line, 2>& diagonals) {
    for (const auto& [colour, width] : {std::pair{kWhite, flag.saltireWhite}, std::pair{kRed, flag.saltireRed}}) {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (const Line& diagonal : diagonals) painter.drawLine(diagonal);
    }
}

QString svgBand(const QColor& colour, int width, QLineF line) {
    return QString(R"(<line x1="%1" y1="%2" x2="%3" y2="%4" stroke="%5" stroke-width="%6"/>)")
        .arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2()).arg(colour.name()).arg(width);
}

QString svgRect(const QColor& colour, QRect rect) {
    return QString(R"(<rect x="%1" y="%2" width="%3" height="%4" fill="%5"/>)")
        .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).arg(colour.name());
}

}  // namespace

QImage programIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const Flag flag(size);

    QPainter painter(&image);
    // Up to 32 pixels hard edges keep every pixel one of the palette's
    // colours; larger pictures have room for smooth diagonals.
    const bool smooth = size > 32;
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setClipRect(flag.area());
    painter.fillRect(flag.area(), kNavy);
    if (smooth) {
        drawSaltire(painter, flag, flag.edgeDiagonals());
    } else {
        drawSaltire(painter, flag, flag.pixelDiagonals());
    }
    for (const auto& [colour, width] : {std::pair{kWhite, flag.crossWhite}, std::pair{kRed, flag.crossRed}}) {
        painter.fillRect(flag.crossBar(width), colour);
        painter.fillRect(flag.crossUpright(width), colour);
    }
    return image;
}

QByteArray programIconSvg() {
    const Flag flag(kScalableIconSize);
    QStringList parts;
    parts << svgRect(kNavy, flag.area());
    for (const auto& [colour, width] : {std::pair{kWhite, flag.saltireWhite}, std::pair{kRed, flag.saltireRed}}) {
        for (const QLineF& diagonal : flag.edgeDiagonals()) parts << svgBand(colour, width, diagonal);
    }
    for (const auto& [colour, width] : {std::pair{kWhite, flag.crossWhite}, std::pair{kRed, flag.crossRed}}) {
        parts << svgRect(colour, flag.crossBar(width)) << svgRect(colour, flag.crossUpright(width));
    }
    const QRect area = flag.area();
    return QString(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" viewBox="0 0 %1 %1">
<clipPath id="flag"><rect x="%2" y="%3" width="%4" height="%5"/></clipPath>
<g clip-path="url(#flag)">
%6
</g>
</svg>
)svg")
        .arg(kScalableIconSize).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
        .arg(parts.join('\n'))
        .toUtf8();
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {32, 16}) icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

}  // namespace gui
