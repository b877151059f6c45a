#include "platform/usable_cores.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

namespace platform {

// Windows has no control groups; a job's CPU rate is not followed.
std::optional<unsigned> cgroupCpuLimit(const std::string&, const std::string&) noexcept { return std::nullopt; }

unsigned usableCores() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
