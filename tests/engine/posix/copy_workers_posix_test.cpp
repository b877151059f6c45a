// The copy workers on their own, over folders that only record what is done
// with them. Each case runs in a child with a time limit, so a worker that
// waits for good fails its case instead of hanging the suite.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_workers.h"
#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;

// What the workers did with the folders of one run.
class Recorder {
public:
    explicit Recorder(std::vector<std::string> destinations) : destinations_(std::move(destinations)) {}

    engine::FolderWork work(std::map<std::size_t, std::chrono::milliseconds> slow = {}) {
        return {destinations_,
                [this, slow](std::size_t i) {
                    begin(i);
                    if (const auto found = slow.find(i); found != slow.end()) std::this_thread::sleep_for(found->second);
                    end(i);
                },
                {}};
    }

    // 0 when every folder was backed up once, no two with one destination
    // at once, and those with one destination in list order; else what went
    // wrong, as an exit code.
    int verdict() const {
        if (overlapped_) return 3;
        if (begun_.size() != destinations_.size()) return 4;
        for (std::size_t a = 0; a < begun_.size(); ++a) {
            for (std::size_t b = a + 1; b < begun_.size(); ++b) {
                if (destinations_[begun_[a]] == destinations_[begun_[b]] && begun_[a] > begun_[b]) return 5;
            }
        }
        return 0;
    }

private:
    void begin(std::size_t i) {
        const std::lock_guard lock(mutex_);
        begun_.push_back(i);
        if (++active_[destinations_[i]] > 1) overlapped_ = true;
    }
    void end(std::size_t i) {
        const std::lock_guard lock(mutex_);
        --active_[destinations_[i]];
    }

    const std::vector<std::string> destinations_;
    std::mutex mutex_;
    std::vector<std::size_t> begun_;
    std::map<std::string, int> active_;
    bool overlapped_ = false;
};

struct PatternCase {
    const char* name;
    std::vector<std::string> destinations;
    unsigned workers;
    std::map<std::size_t, std::chrono::milliseconds> slow;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class CopyWorkerPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(CopyWorkerPatterns, BackEveryFolderUpOnceAndNeverTwoIntoOneFolderAtOnce) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [&] {
                                                 Recorder recorder(c.destinations);
                                                 const engine::FolderWork work = recorder.work(c.slow);
                                                 engine::runCopyWorkers(c.workers, work, [] {}, [] {});
                                                 return recorder.verdict();
                                             }),
              0)
        << "3: two at once into one folder, 4: not every folder once, 5: out of list order, 142: hung";
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, CopyWorkerPatterns,
    testing::Values(PatternCase{"AllApart", {"a", "b", "c", "d", "e"}, 4, {{0, 20ms}}},
                    PatternCase{"OneFolderListedThrice", {"a", "a", "a"}, 3, {{0, 20ms}}},
                    PatternCase{"Interleaved", {"a", "b", "a", "b", "a", "b"}, 4, {{0, 20ms}, {1, 10ms}}},
                    PatternCase{"AllAlike", {"a", "a", "a", "a", "a", "a", "a", "a"}, 8, {{0, 10ms}}},
                    // Two wait for the slow one at once: its end must wake both.
                    PatternCase{"TwoWaitBehindASlowOne", {"a", "a", "b", "a"}, 4, {{0, 50ms}}},
                    PatternCase{"NoDestination", {"", "", "a", ""}, 2, {}}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// A folder that fails ends the run: no later folder starts, and the failure
// that comes first is the one the caller gets, whatever follows it.
TEST(CopyWorkers, TheFirstFailureStopsTheClaimsAndIsTheOneRethrown) {
    // One worker fails at once while the other is still at its folder.
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [] {
                                                 std::vector<std::size_t> started;
                                                 std::mutex mutex;
                                                 const engine::FolderWork work{
                                                     {"0", "1", "2", "3", "4", "5"},
                                                     [&](std::size_t i) {
                                                         {
                                                             const std::lock_guard lock(mutex);
                                                             started.push_back(i);
                                                         }
                                                         if (i == 0) throw std::runtime_error("first");
                                                         std::this_thread::sleep_for(30ms);
                                                     },
                                                     {}};
                                                 int stops = 0;
                                                 try {
                                                     engine::runCopyWorkers(2, work, [] {}, [&] { ++stops; });
                                                 } catch (const std::runtime_error& failure) {
                                                     if (std::string(failure.what()) != "first") return 2;
                                                     for (const std::size_t folder : started) {
                                                         if (folder > 1) return 3;
                                                     }
                                                     return stops == 1 ? 0 : 4;
                                                 }
                                                 return 1;
                                             }),
              0)
        << "1: nothing rethrown, 2: another failure rethrown, 3: folders started after the failure, 4: stop not "
           "called once";

    // Two workers fail one after the other: the first failure is kept.
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [] {
                                                 std::atomic<bool> firstThrown{false};
                                                 const engine::FolderWork work{
                                                     {"0", "1"},
                                                     [&](std::size_t i) {
                                                         if (i == 0) {
                                                             firstThrown = true;
                                                             throw std::runtime_error("first");
                                                         }
                                                         while (!firstThrown) std::this_thread::sleep_for(1ms);
                                                         std::this_thread::sleep_for(20ms);
                                                         throw std::runtime_error("second");
                                                     },
                                                     {}};
                                                 try {
                                                     engine::runCopyWorkers(2, work, [] {}, [] {});
                                                 } catch (const std::runtime_error& failure) {
                                                     return std::string(failure.what()) == "first" ? 0 : 2;
                                                 }
                                                 return 1;
                                             }),
              0);
}

}  // namespace
