/*
 * Makes the event loop's exec() return 0, which main passes on as exit status.
 */
#include "windows/desktop/program_end.h"

#include <QCoreApplication>

namespace windows {

void QuitApplication::end() { QCoreApplication::exit(0); }

}  // namespace windows
