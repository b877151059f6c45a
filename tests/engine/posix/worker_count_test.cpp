#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include "engine/backup_run.h"
#include "engine/copy_workers.h"
#include "platform/served_file_system.h"
#include "platform/usable_cores.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

// A run kept to some cores (taskset, a service's CPUAffinity) has a worker
// for each of them, not for each of the machine's.
TEST(WorkerCount, IsThatOfTheCoresTheProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_LE(engine::defaultWorkerCount(), 12u);
    EXPECT_LE(engine::defaultWorkerCount(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    if (CPU_COUNT(&allowed) < 3) GTEST_SKIP() << "the process may use fewer than 3 cores: none to take away";
    EXPECT_EQ(test_support::runInChild([&] {
                  cpu_set_t two;
                  CPU_ZERO(&two);
                  int kept = 0;
                  for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
                      if (CPU_ISSET(cpu, &allowed)) {
                          CPU_SET(cpu, &two);
                          ++kept;
                      }
                  }
                  if (sched_setaffinity(0, sizeof two, &two) != 0) return 2;
                  // A control group's limit may allow fewer still.
                  const unsigned expected = std::min(2u, platform::usableCores());
                  return engine::defaultWorkerCount() == expected && expected >= 1 ? 0 : 1;
              }),
              0);
}

// On a share each copy waits for the server, not for a core: the count is
// the share's whatever the cores. A count asked for is kept everywhere.
TEST(WorkerCount, OnAServedTargetIsTheSharesWhateverTheCores) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(test_support::runInChild([&] {
                  cpu_set_t one;
                  CPU_ZERO(&one);
                  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                      if (CPU_ISSET(cpu, &allowed)) {
                          CPU_SET(cpu, &one);
                          break;
                      }
                  }
                  if (sched_setaffinity(0, sizeof one, &one) != 0) return 2;
                  return engine::defaultWorkerCount(true) == 24 && engine::defaultWorkerCount() == 1 ? 0 : 1;
              }),
              0);

    const test_support::TempDir local;
    for (const std::string& folder : {local.path(), local.path() + "/not/yet/made", std::string("relative/not/made")}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(platform::isServedFileSystem(folder));
        EXPECT_EQ(engine::runWorkers({}, folder), engine::defaultWorkerCount());
    }
    engine::RunSettings asked;
    asked.workers = 3;
    EXPECT_EQ(engine::runWorkers(asked, local.path()), 3u);
}

}  // namespace
