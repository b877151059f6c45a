#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace gui {

// The flag of the United Kingdom, `size` pixels square (any size from 16 up),
// transparent above and below the flag. Up to 32 pixels it has hard edges in
// colours of the classic 16-colour palette; larger ones are smoothed.
QImage programIconImage(int size);

// The size in pixels the scalable icon is drawn at.
inline constexpr int kScalableIconSize = 256;

// The same flag as an SVG document of kScalableIconSize pixels.
QByteArray programIconSvg();

// The icon of every window: the flag in 32 x 32 and 16 x 16 pixels.
QIcon programIcon();

}  // namespace gui
