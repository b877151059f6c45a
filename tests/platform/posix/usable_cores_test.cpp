/*
 * Runs platform::cgroupCpuLimit over a table of small made-up control group trees. For each row a
 * fresh temporary folder stands for the root, the row's files are written into it, and the result
 * for the row's membership text is compared with the expected core count. Nothing is read from the
 * machine's own groups, so the results do not depend on where the test runs.
 */
#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using test_support::TempDir;
using test_support::writeFile;

namespace {

struct LimitCase {
    const char* what;
    // Pairs of path and content; the loop adds the closing newline to the content.
    std::vector<std::pair<std::string, std::string>> files;  // under the root
    std::string membership;
    // Whole cores, a part counted as one more: 150000 of 100000 is 1.5 and gives 2, 250000 gives
    // 3. Empty means no limit was found.
    std::optional<unsigned> limit;
};

TEST(UsableCores, FollowTheControlGroupsCpuLimitUpTheTree) {
    for (const LimitCase& c : {
             LimitCase{"no limit", {{"cgroup.controllers", "cpu"}, {"job/cpu.max", "max 100000"}}, "0::/job\n",
                       std::nullopt},
             LimitCase{"a core and a half", {{"cgroup.controllers", "cpu"}, {"job/cpu.max", "150000 100000"}},
                       "0::/job\n", 2u},
             LimitCase{"a lower limit above the group",
                       {{"cgroup.controllers", "cpu"}, {"a/cpu.max", "100000 100000"}, {"a/b/cpu.max", "400000 100000"}},
                       "0::/a/b\n", 1u},
             LimitCase{"beside the older hierarchies",
                       {{"unified/job/cpu.max", "300000 100000"}, {"cpu/job/cpu.cfs_quota_us", "-1"},
                        {"cpu/job/cpu.cfs_period_us", "100000"}},
                       "1:cpu:/job\n0::/job\n", 3u},
             LimitCase{"the cpu controller's quota",
                       {{"cpu,cpuacct/job/cpu.cfs_quota_us", "250000"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000"}},
                       "4:memory:/job\n2:cpu,cpuacct:/job\n", 3u},
             LimitCase{"unreadable figures", {{"cgroup.controllers", "cpu"}, {"job/cpu.max", "lots 100000"}},
                       "0::/job\n", std::nullopt},
             LimitCase{"no membership", {}, "", std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        TempDir root;
        for (const auto& [path, content] : c.files) writeFile(root / path, content + "\n");
        EXPECT_EQ(platform::cgroupCpuLimit(c.membership, root.path()), c.limit);
    }
}

}  // namespace
