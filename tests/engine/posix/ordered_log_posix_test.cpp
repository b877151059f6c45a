// The log's gathering against the moments its taker comes: a taker held
// elsewhere (its last write, a loaded machine) must not add its lateness to
// how long a line waits for the journal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "engine/ordered_log.h"
#include "tests/support/child.h"

namespace {

using Kind = engine::OrderedLog::LineKind;
using namespace std::chrono_literals;

// A taker that comes once the delay has passed since the gathering's first
// line takes it at once: a line that came while it waited would be taken
// with it.
TEST(OrderedLog, TheGatheringsDelayRunsFromItsFirstLineNotFromTheTake) {
    constexpr auto kDelay = 100ms;
    engine::OrderedLog log(1, 1024, {1024, kDelay});
    ASSERT_TRUE(log.append(0, "first", Kind::BackedUp));
    ASSERT_TRUE(log.takeNext());  // the log's first line is not gathered
    ASSERT_TRUE(log.append(0, "one", Kind::BackedUp));
    std::this_thread::sleep_for(2 * kDelay);

    std::promise<pid_t> taker;
    std::atomic<bool> taken{false};
    std::future<std::optional<engine::OrderedLog::Lines>> lines = std::async(std::launch::async, [&] {
        taker.set_value(gettid());
        std::optional<engine::OrderedLog::Lines> took = log.takeNext();
        taken = true;
        return took;
    });
    const pid_t waiting = taker.get_future().get();
    while (!taken && !test_support::waitsOnFutex(waiting)) std::this_thread::yield();
    ASSERT_TRUE(log.append(0, "two", Kind::BackedUp));
    const std::optional<engine::OrderedLog::Lines> took = lines.get();
    ASSERT_TRUE(took);
    EXPECT_EQ(took->text, "one\r\n") << "the taker waited for a delay already over";
}

}  // namespace
