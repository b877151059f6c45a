#pragma once

#include <QIcon>
#include <QImage>

namespace windows {

// The flag of the United Kingdom, `size` pixels square (32 or 16), in colours
// of the classic 16-colour palette, transparent above and below the flag.
QImage programIconImage(int size);

// The icon of every window: the flag in 32 x 32 and 16 x 16 pixels.
QIcon programIcon();

}  // namespace windows
