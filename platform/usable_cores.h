#pragma once

#include <optional>
#include <string>

namespace platform {

// How many cores the process may run on: those of its affinity (taskset,
// a service's CPUAffinity), cut to its control group's CPU limit where one
// is set (a container's or a service's CPUQuota), a share of a core counting
// as a core. At least 1. Never throws: what cannot be read limits nothing.
unsigned usableCores() noexcept;

// The CPU limit, in cores rounded up, of the control group that the text
// `membership` (as /proc/self/cgroup holds it) names, as the files under
// `root` (a cgroup file system's mount, /sys/fs/cgroup) set it: the lowest
// of the group and the groups above it, of a unified hierarchy (cpu.max) or
// of the cpu controller's (cpu.cfs_quota_us over cpu.cfs_period_us). None
// where no group sets one or nothing can be read. Never throws.
std::optional<unsigned> cgroupCpuLimit(const std::string& membership, const std::string& root) noexcept;

}  // namespace platform
