/*
 * Ends the event loop with status 0, which reports success.
 */
#include "gui/desktop/program_end.h"

#include <QCoreApplication>

namespace gui {

void QuitApplication::end() { QCoreApplication::exit(0); }

}  // namespace gui
