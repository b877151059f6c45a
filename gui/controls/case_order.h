#pragma once

#include <QString>

namespace gui {

// The order of the program's lists: alphabetical without regard to case.
inline bool precedesIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

}  // namespace gui
