// The copy workers on their own, over folders that only record what is done
// with them. Each case runs in a child with a time limit, so a worker that
// waits for good fails its case instead of hanging the suite.

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_workers.h"
#include "engine/program_folder_lock.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// What the workers did with the folders of one run: each folder is readied,
// then copied in two parts; it is at work from the start of its readying to
// the end of its last part.
class Recorder {
public:
    Recorder(std::vector<std::string> sources, std::vector<std::string> destinations)
        : sources_(std::move(sources)), destinations_(std::move(destinations)), partsLeft_(destinations_.size(), 2) {}

    engine::FolderWork work(std::map<std::size_t, std::chrono::milliseconds> slow = {}) {
        return {sources_, destinations_,
                [this](std::size_t i) {
                    begin(i);
                    return std::size_t{2};
                },
                [this, slow](std::size_t i, std::size_t) {
                    if (const auto found = slow.find(i); found != slow.end()) std::this_thread::sleep_for(found->second);
                    partDone(i);
                },
                {}};
    }

    // 0 when every folder was backed up once, never two at work at once
    // where one writes into what the other reads or writes, and those in
    // list order; else what went wrong, as an exit code.
    int verdict() const {
        if (overlapped_) return 3;
        if (begun_.size() != destinations_.size()) return 4;
        for (std::size_t a = 0; a < begun_.size(); ++a) {
            for (std::size_t b = a + 1; b < begun_.size(); ++b) {
                if (conflict(begun_[a], begun_[b]) && begun_[a] > begun_[b]) return 5;
            }
        }
        return 0;
    }

private:
    bool conflict(std::size_t a, std::size_t b) const {
        const auto same = [](const std::string& x, const std::string& y) { return !x.empty() && x == y; };
        return same(destinations_[a], destinations_[b]) || same(destinations_[a], sources_[b]) ||
               same(sources_[a], destinations_[b]);
    }
    void begin(std::size_t i) {
        const std::lock_guard lock(mutex_);
        for (const std::size_t other : atWork_) {
            if (conflict(other, i)) overlapped_ = true;
        }
        atWork_.push_back(i);
        begun_.push_back(i);
    }
    void partDone(std::size_t i) {
        const std::lock_guard lock(mutex_);
        if (--partsLeft_[i] == 0) std::erase(atWork_, i);
    }

    const std::vector<std::string> sources_;
    const std::vector<std::string> destinations_;
    std::mutex mutex_;
    std::vector<int> partsLeft_;
    std::vector<std::size_t> begun_;
    std::vector<std::size_t> atWork_;
    bool overlapped_ = false;
};

struct PatternCase {
    const char* name;
    std::vector<std::string> sources;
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
                                                 Recorder recorder(c.sources, c.destinations);
                                                 const engine::FolderWork work = recorder.work(c.slow);
                                                 engine::runCopyWorkers(c.workers, work, [] {}, [] {});
                                                 return recorder.verdict();
                                             }),
              0)
        << "3: two at once into one folder, 4: not every folder once, 5: out of list order, 142: hung";
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, CopyWorkerPatterns,
    testing::Values(PatternCase{"AllApart", {"1", "2", "3", "4", "5"}, {"a", "b", "c", "d", "e"}, 4, {{0, 20ms}}},
                    PatternCase{"OneFolderListedThrice", {"1", "1", "1"}, {"a", "a", "a"}, 3, {{0, 20ms}}},
                    PatternCase{"Interleaved",
                                {"1", "2", "1", "2", "1", "2"},
                                {"a", "b", "a", "b", "a", "b"},
                                4,
                                {{0, 20ms}, {1, 10ms}}},
                    PatternCase{"AllAlike", std::vector<std::string>(8, "1"), std::vector<std::string>(8, "a"), 8,
                                {{0, 10ms}}},
                    // Two wait for the slow one at once: its end must wake both.
                    PatternCase{"TwoWaitBehindASlowOne", {"1", "1", "2", "1"}, {"a", "a", "b", "a"}, 4, {{0, 50ms}}},
                    // The second folder is the first one's mirror: listed
                    // only once the first is copied into it.
                    PatternCase{"ASourceThatIsAnEarlierMirror", {"1", "a", "2"}, {"a", "b", "c"}, 4, {{0, 30ms}}},
                    PatternCase{"AMirrorOfALaterSource", {"1", "2"}, {"2", "b"}, 4, {{0, 30ms}}},
                    // The second folder's mirror is the first one's source
                    // (`[/tgt/data, /data]` into /tgt): it waits until the
                    // first is backed up.
                    PatternCase{"AMirrorOfAnEarlierSource", {"1", "2"}, {"c", "1"}, 4, {{0, 30ms}}},
                    PatternCase{"NoDestination", {"1", "2", "3", "4"}, {"", "", "a", ""}, 2, {}}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// A folder that fails ends the run: no later folder starts, and the failure
// that comes first is the one the caller gets, whatever follows it.
TEST(CopyWorkers, TheFirstFailureStopsTheClaimsAndIsTheOneRethrown) {
    // One worker fails at once while the other is still at its folder.
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [] {
                                                 std::vector<std::size_t> started;
                                                 std::mutex mutex;
                                                 const std::vector<std::string> folders{"0", "1", "2",
                                                                                        "3", "4", "5"};
                                                 const engine::FolderWork work{
                                                     folders, folders,
                                                     [&](std::size_t i) {
                                                         {
                                                             const std::lock_guard lock(mutex);
                                                             started.push_back(i);
                                                         }
                                                         if (i == 0) throw std::runtime_error("first");
                                                         // Still at work when the failure comes.
                                                         std::this_thread::sleep_for(30ms);
                                                         return std::size_t{1};
                                                     },
                                                     [](std::size_t, std::size_t) {}, {}};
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
                                                     {"0", "1"}, {"0", "1"},
                                                     [&](std::size_t i) -> std::size_t {
                                                         if (i == 0) {
                                                             firstThrown = true;
                                                             throw std::runtime_error("first");
                                                         }
                                                         while (!firstThrown) std::this_thread::sleep_for(1ms);
                                                         std::this_thread::sleep_for(20ms);
                                                         throw std::runtime_error("second");
                                                     },
                                                     {},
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

// One folder keeps every worker busy: its parts are copied at once.
TEST(CopyWorkers, ShareTheFilesOfOneFolder) {
    EXPECT_GT(test_support::runInChildWithin(30,
                                             [] {
                                                 std::atomic<int> atOnce{0};
                                                 std::atomic<int> most{0};
                                                 const engine::FolderWork work{
                                                     {"1"}, {"a"}, [](std::size_t) { return std::size_t{8}; },
                                                     [&](std::size_t, std::size_t) {
                                                         const int now = ++atOnce;
                                                         int seen = most;
                                                         while (now > seen && !most.compare_exchange_weak(seen, now)) {
                                                         }
                                                         std::this_thread::sleep_for(30ms);
                                                         --atOnce;
                                                     },
                                                     {}};
                                                 engine::runCopyWorkers(4, work, [] {}, [] {});
                                                 return most.load();
                                             }),
              1);
}

// Each worker opens and closes its files in a table of its own, so no two
// wait for one table's lock; what one left open ends with it.
TEST(CopyWorkers, KeepTheirOpenFilesInTablesOfTheirOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a ThreadSanitizer build keeps one table: it follows descriptors by their numbers";
#endif
    test_support::TempDir files;
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [&] {
                                                 std::mutex mutex;
                                                 // Each file left open, by its number and its inode.
                                                 std::vector<std::pair<int, ino_t>> leftOpen;
                                                 const engine::FolderWork work{
                                                     {"1", "2", "3"},
                                                     {"a", "b", "c"},
                                                     [](std::size_t) { return std::size_t{2}; },
                                                     [&](std::size_t folder, std::size_t part) {
                                                         const std::string name = files / (std::to_string(folder) + "." + std::to_string(part));
                                                         const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                                                         struct stat st {};
                                                         ::fstat(fd, &st);
                                                         const std::lock_guard lock(mutex);
                                                         leftOpen.emplace_back(fd, st.st_ino);
                                                     },
                                                     {}};
                                                 engine::runCopyWorkers(3, work, [] {}, [] {});
                                                 if (leftOpen.size() != 6) return 1;
                                                 for (const auto& [fd, inode] : leftOpen) {
                                                     // Still open here: the worker used the process's table.
                                                     struct stat st {};
                                                     if (fd < 0 || (::fstat(fd, &st) == 0 && st.st_ino == inode)) return 2;
                                                 }
                                                 return 0;
                                             }),
              0);
}

// A worker's table holds none of the files the process had open when it
// started: a run that lets its lock go while its workers still copy (as a
// run left behind by a stop may) lets the next run in at once.
TEST(CopyWorkers, HoldNoneOfTheProcesssFilesTheLockAbove) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a ThreadSanitizer build keeps one table: it follows descriptors by their numbers";
#endif
    test_support::TempDir program;
    EXPECT_EQ(test_support::runInChildWithin(30,
                                             [&] {
                                                 std::optional<platform::FileLock> lock =
                                                     engine::lockProgramFolder(program.path());
                                                 if (!lock) return 1;
                                                 std::mutex mutex;
                                                 std::condition_variable changed;
                                                 int copying = 0;
                                                 bool released = false;
                                                 const engine::FolderWork work{
                                                     {"1", "2", "3"},
                                                     {"a", "b", "c"},
                                                     [](std::size_t) { return std::size_t{1}; },
                                                     [&](std::size_t, std::size_t) {
                                                         std::unique_lock one(mutex);
                                                         ++copying;
                                                         changed.notify_all();
                                                         changed.wait(one, [&] { return released; });
                                                     },
                                                     {}};
                                                 int code = 0;
                                                 engine::runCopyWorkers(3, work,
                                                                        [&] {
                                                                            std::unique_lock one(mutex);
                                                                            changed.wait(one, [&] { return copying == 3; });
                                                                            lock.reset();
                                                                            // As a second run would, at once.
                                                                            if (!engine::lockProgramFolder(program.path())) code = 2;
                                                                            released = true;
                                                                            changed.notify_all();
                                                                        },
                                                                        [] {});
                                                 return code;
                                             }),
              0)
        << "2: a worker still held the lock the run let go";
}

}  // namespace
