#include "platform/process_setup.h"

#include <signal.h>

namespace platform {

void prepareProcess() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
