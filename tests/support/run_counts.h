#pragma once

#include <cstdint>
#include <tuple>

#include "engine/backup_run.h"

namespace test_support {

// A run's counts as one value that compares and prints: processed, backed
// up, not backed up.
using Counts = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

inline Counts countsOf(const engine::RunCounts& c) { return {c.processed, c.backedUp, c.notBackedUp}; }

}  // namespace test_support
