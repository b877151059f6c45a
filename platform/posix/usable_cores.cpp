#include "platform/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A quota over a period, as cores rounded up; none for no limit.
std::optional<unsigned> coresOf(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

// "max 100000" for no limit, "150000 100000" for one and a half cores.
std::optional<unsigned> unifiedLimit(const std::string& folder) {
    std::istringstream line(firstLineOf(folder + "/cpu.max"));
    std::string quota;
    long long period = 0;
    if (!(line >> quota >> period) || quota == "max") return std::nullopt;
    try {
        return coresOf(std::stoll(quota), period);
    } catch (const std::exception&) {
        return std::nullopt;  // not a number: no limit this program can follow
    }
}

std::optional<unsigned> controllerLimit(const std::string& folder) {
    try {
        return coresOf(std::stoll(firstLineOf(folder + "/cpu.cfs_quota_us")),
                       std::stoll(firstLineOf(folder + "/cpu.cfs_period_us")));
    } catch (const std::exception&) {
        return std::nullopt;  // missing or not a number
    }
}

// The lowest limit of `group` and each group above it, below `base`.
std::optional<unsigned> lowestUp(const std::string& base, std::string group,
                                 std::optional<unsigned> (*limitOf)(const std::string&)) {
    std::optional<unsigned> lowest;
    for (;;) {
        const std::optional<unsigned> limit = limitOf(base + group);
        if (limit && (!lowest || *limit < *lowest)) lowest = limit;
        if (group.empty() || group == "/") return lowest;
        group.erase(group.rfind('/'));
    }
}

bool namesCpuController(const std::string& controllers) {
    std::istringstream list(controllers);
    for (std::string name; std::getline(list, name, ',');) {
        if (name == "cpu") return true;
    }
    return false;
}

}  // namespace

std::optional<unsigned> cgroupCpuLimit(const std::string& membership, const std::string& root) noexcept {
    std::optional<unsigned> lowest;
    const auto take = [&](std::optional<unsigned> limit) {
        if (limit && (!lowest || *limit < *lowest)) lowest = limit;
    };
    try {
        std::istringstream lines(membership);
        for (std::string line; std::getline(lines, line);) {
            // "hierarchy:controllers:path"; the unified hierarchy is 0 and
            // names no controller.
            const std::size_t first = line.find(':');
            const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos) continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::string group = line.substr(second + 1);
            if (controllers.empty() && line.compare(0, first, "0") == 0) {
                // Mounted at the root alone, or beside the older ones below it.
                const bool alone = std::ifstream(root + "/cgroup.controllers").good();
                take(lowestUp(alone ? root : root + "/unified", group, unifiedLimit));
            } else if (namesCpuController(controllers)) {
                take(lowestUp(root + "/" + controllers, group, controllerLimit));
            }
        }
    } catch (const std::exception&) {
        // Out of memory while reading a few short lines: what was found stands.
    }
    return lowest;
}

unsigned usableCores() noexcept {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = std::max(1, CPU_COUNT(&allowed));
    std::string membership;
    try {
        std::ifstream in("/proc/self/cgroup");
        membership.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return cores;  // unreadable: no limit is known
    }
    const std::optional<unsigned> limit = cgroupCpuLimit(membership, "/sys/fs/cgroup");
    return limit ? std::min(cores, *limit) : cores;
}

}  // namespace platform
