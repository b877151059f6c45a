/*
 * Makes names from a shared random start plus a running count, mixed into 16 hex digits between a
 * fixed prefix and suffix. moveTemporaryNamesOn shifts that start, and isTemporaryName recognises
 * the finished form by the same constants.
 */
#include "platform/temporary_name.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <string_view>

#include "platform/atomic_file.h"

namespace platform {

namespace {

constexpr std::string_view kTemporaryStart = ".drawing-backup-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kUniqueDigits = 16;

// Random, so that programs on several machines over one network drive keep
// apart.
std::atomic<std::uint64_t> uniqueStart{0};

}  // namespace

std::string uniqueTemporaryName() {
    // Runs once, at the first name. It adds to the start rather than storing it, so an offset from
    // an earlier moveTemporaryNamesOn is kept.
    [[maybe_unused]] static const bool started = [] {
        std::random_device random;
        uniqueStart.fetch_add((static_cast<std::uint64_t>(random()) << 32) ^ random(), std::memory_order_relaxed);
        return true;
    }();
    static std::atomic<std::uint64_t> count{0};
    std::uint64_t x = uniqueStart.load(std::memory_order_relaxed) + count.fetch_add(1, std::memory_order_relaxed);
    // A bijection, so distinct counts never give one name.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string name(kTemporaryStart);
    // Highest four bits first: i = 0 shifts by 60 and i = 15 by 0, so leading zeros are kept.
    for (std::size_t i = 0; i < kUniqueDigits; ++i) name += "0123456789abcdef"[(x >> (60 - 4 * i)) & 0xF];
    name += kTemporaryEnd;
    return name;
}

void moveTemporaryNamesOn(std::uint64_t offset) { uniqueStart.fetch_add(offset, std::memory_order_relaxed); }

bool isTemporaryName(std::string_view name) noexcept {
    // 36 characters in all (16 + 16 + 4), which also keeps the substr below in range.
    if (name.size() != kTemporaryStart.size() + kUniqueDigits + kTemporaryEnd.size()) return false;
    if (!name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd)) return false;
    const std::string_view unique = name.substr(kTemporaryStart.size(), kUniqueDigits);
    return std::all_of(unique.begin(), unique.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace platform
