#include "engine/copy_workers.h"

#include <gtest/gtest.h>

namespace {

// Few descriptors left cut the workers down, never below one; many, or no
// limit at all, leave them as asked.
TEST(CopyWorkers, AreCutToTheDescriptorsLeft) {
    struct Case {
        unsigned asked;
        std::optional<std::size_t> left;
        unsigned workers;
    };
    const Case cases[] = {
        {8, std::nullopt, 8}, {8, 1000, 8}, {8, 24, 4}, {8, 14, 2}, {8, 9, 1}, {8, 3, 1}, {8, 0, 1}, {1, 1000, 1}, {0, 5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::workersForDescriptors(c.asked, c.left), c.workers)
            << c.asked << " asked, " << (c.left ? std::to_string(*c.left) : "no limit") << " left";
    }
}

}  // namespace
