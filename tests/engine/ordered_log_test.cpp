#include "engine/ordered_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Kind = engine::OrderedLog::LineKind;

// The text of the lines the log hands on next, or nullopt when it says
// there are none.
std::optional<std::string> takeText(engine::OrderedLog& log) {
    const std::optional<engine::OrderedLog::Lines> lines = log.takeNext();
    if (!lines) return std::nullopt;
    return lines->text;
}

// Everything the log hands on, until it says there is no more.
std::string takeAll(engine::OrderedLog& log) {
    std::string all;
    while (const std::optional<std::string> text = takeText(log)) all += *text;
    return all;
}

TEST(OrderedLog, LanesFilledInAnyOrderComeOutInLaneOrder) {
    constexpr std::size_t kLanes = 6;
    constexpr int kLines = 200;
    // A small window, so that later lanes are held back again and again.
    engine::OrderedLog log(kLanes, 512);
    std::string expected;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        for (int i = 0; i < kLines; ++i) expected += std::to_string(lane) + "." + std::to_string(i) + "\r\n";
    }

    std::future<std::string> taken = std::async(std::launch::async, [&] { return takeAll(log); });
    std::vector<std::thread> fillers;
    // The last lanes start first; each goes at a pace of its own.
    for (std::size_t lane = kLanes; lane-- > 0;) {
        fillers.emplace_back([&log, lane] {
            std::minstd_rand pause(static_cast<unsigned>(lane) + 1);
            for (int i = 0; i < kLines; ++i) {
                if (pause() % 16 == 0) std::this_thread::sleep_for(100us);
                ASSERT_TRUE(log.append(lane, std::to_string(lane) + "." + std::to_string(i), Kind::BackedUp));
            }
            log.endLane(lane);
        });
    }
    for (std::thread& filler : fillers) filler.join();

    EXPECT_EQ(taken.get(), expected);
}

TEST(OrderedLog, TheLaneInFrontIsHandedOnAsItGoesAndEmptyLanesPassAtOnce) {
    engine::OrderedLog log(4, 1024);
    log.endLane(0);  // a folder with nothing in it
    ASSERT_TRUE(log.append(1, "first", Kind::BackedUp));
    EXPECT_EQ(takeText(log), "first\r\n") << "without waiting for its lane to end";
    ASSERT_TRUE(log.append(2, "behind", Kind::BackedUp));
    ASSERT_TRUE(log.append(1, "second", Kind::BackedUp));
    EXPECT_EQ(takeText(log), "second\r\n");
    log.endLane(2);
    log.endLane(1);
    EXPECT_EQ(takeText(log), "behind\r\n");
    log.endLane(3);
    EXPECT_EQ(takeText(log), std::nullopt);
}

TEST(OrderedLog, LinesInFrontAreGatheredUntilTheyMakeEnoughOrTheDelayEnds) {
    // A delay far longer than the test: only enough bytes can end it.
    engine::OrderedLog log(1, 1024, {16, std::chrono::hours(1)});
    ASSERT_TRUE(log.append(0, "first", Kind::BackedUp));
    EXPECT_EQ(takeText(log), "first\r\n") << "the log's first line is not gathered";
    std::future<std::optional<std::string>> taken = std::async(std::launch::async, [&] { return takeText(log); });
    ASSERT_TRUE(log.append(0, "one", Kind::BackedUp));
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(log.append(0, "two", Kind::BackedUp));
    EXPECT_EQ(taken.wait_for(50ms), std::future_status::timeout) << "handed on before the bytes were gathered";
    ASSERT_TRUE(log.append(0, "and three", Kind::BackedUp));
    EXPECT_EQ(taken.get(), "one\r\ntwo\r\nand three\r\n");

    // A short delay hands a lone line on while its lane goes on.
    engine::OrderedLog slow(1, 1024, {1024, 10ms});
    ASSERT_TRUE(slow.append(0, "alone", Kind::BackedUp));
    EXPECT_EQ(takeText(slow), "alone\r\n");
    slow.endLane(0);
    EXPECT_EQ(takeText(slow), std::nullopt);
}

// Nothing more can be added to a part held back that has ended, and a later
// lane waiting for room waits for a take: gathering would only keep the
// workers waiting, for the whole delay on each part.
TEST(OrderedLog, WholePartsHeldBackAndLinesWaitedForAreHandedOnAtOnce) {
    const auto takenAtOnce = [](engine::OrderedLog& log) {
        std::future<std::optional<std::string>> taken = std::async(std::launch::async, [&] { return takeText(log); });
        // Bounds a wait of an hour, so that the test fails rather than hangs.
        if (taken.wait_for(30s) == std::future_status::ready) return taken.get();
        log.stop();
        taken.wait();
        return std::optional<std::string>("gathered for the delay");
    };
    {
        engine::OrderedLog log(4, 1024, {1024, std::chrono::hours(1)});
        ASSERT_TRUE(log.append(0, "first", Kind::BackedUp));
        EXPECT_EQ(takeText(log), "first\r\n");
        ASSERT_TRUE(log.append(2, "held", Kind::BackedUp));
        log.endLane(2);
        ASSERT_TRUE(log.append(3, "still coming", Kind::BackedUp));
        log.endLane(0);
        log.endLane(1);  // an empty lane between: passed on the way
        EXPECT_EQ(takenAtOnce(log), "held\r\n");
        log.endLane(3);
        EXPECT_EQ(takeText(log), "still coming\r\n");
    }
    {
        engine::OrderedLog log(2, 16, {1024, std::chrono::hours(1)});
        ASSERT_TRUE(log.append(0, "first", Kind::BackedUp));
        EXPECT_EQ(takeText(log), "first\r\n");
        ASSERT_TRUE(log.append(1, "0123456789abcdef", Kind::BackedUp));  // fills the window alone
        EXPECT_EQ(takeText(log), "") << "held back, and taken for the journal";
        std::future<bool> waiting = std::async(std::launch::async, [&] { return log.append(1, "x", Kind::BackedUp); });
        while (log.appendsWaiting() == 0) std::this_thread::yield();
        ASSERT_TRUE(log.append(0, "front", Kind::BackedUp));
        EXPECT_EQ(takenAtOnce(log), "front\r\n");
        log.endLane(0);
        EXPECT_EQ(takeText(log), "0123456789abcdef\r\n") << "the front moved on, and the window emptied";
        EXPECT_TRUE(waiting.get());
        log.endLane(1);
        EXPECT_EQ(takeText(log), "x\r\n");
    }
}

TEST(OrderedLog, AFullWindowHoldsBackLaterLanesButNeverTheFront) {
    engine::OrderedLog log(3, 16);
    ASSERT_TRUE(log.append(2, "0123456789abcdef", Kind::BackedUp));  // fills the window alone
    std::future<std::string> taken = std::async(std::launch::async, [&] { return takeAll(log); });
    std::atomic<bool> appended{false};
    std::thread later([&] {
        EXPECT_TRUE(log.append(1, "held", Kind::BackedUp));
        appended = true;
        log.endLane(1);
    });
    // The front goes on while the window is full, however much it writes.
    std::string front;
    for (int i = 0; i < 100; ++i) {
        const std::string line = "front line " + std::to_string(i);
        ASSERT_TRUE(log.append(0, line, Kind::BackedUp));
        front += line + "\r\n";
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(appended) << "a later lane added to a full window";

    log.endLane(0);
    later.join();
    log.endLane(2);
    EXPECT_EQ(taken.get(), front + "held\r\n0123456789abcdef\r\n");
}

TEST(OrderedLog, AStoppedLogReleasesEveryoneWaitingAndKeepsEveryLineInLaneOrder) {
    engine::OrderedLog log(3, 8);
    ASSERT_TRUE(log.append(2, "c0", Kind::Failure));
    ASSERT_TRUE(log.append(2, "c1", Kind::BackedUp));
    // Held back, yet handed on for the journal with their places.
    const std::optional<engine::OrderedLog::Lines> journaled = log.takeNext();
    ASSERT_TRUE(journaled);
    EXPECT_EQ(journaled->text, "");
    EXPECT_EQ(journaled->journal, "2 0 0 c0\r\n2 0 1 c1\r\n");
    // The window is full and lane 0, in front, has nothing yet: both wait.
    std::future<bool> held = std::async(std::launch::async, [&] { return log.append(2, "c2", Kind::BackedUp); });
    std::future<std::optional<std::string>> taker = std::async(std::launch::async, [&] { return takeText(log); });
    // Stopped while the writer waits for room, not before: only the stop
    // can wake it then.
    while (log.appendsWaiting() == 0) std::this_thread::yield();

    log.stop();

    ASSERT_EQ(held.wait_for(30s), std::future_status::ready) << "the writer waiting for room was not woken";
    EXPECT_FALSE(held.get()) << "the waiting line is added, and its writer told to stop";
    EXPECT_EQ(taker.get(), std::nullopt);
    EXPECT_FALSE(log.append(1, "b0", Kind::BackedUp)) << "a copy made as the run stopped keeps its line";
    EXPECT_EQ(log.takeUnjournaled(), "2 0 2 c2\r\n1 0 0 b0\r\n");
    std::vector<std::string> texts;
    std::vector<std::string> failures;
    while (const std::optional<engine::OrderedLog::Lines> lines = log.takeHeld()) {
        texts.push_back(lines->text);
        for (const engine::OrderedLog::Lines::Span& failure : lines->failures) failures.emplace_back(lines->line(failure));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"b0\r\n", "c0\r\nc1\r\nc2\r\n"}));
    EXPECT_EQ(failures, std::vector<std::string>{"c0"});
}

// With no thread to take its lines, the one thread that fills the lanes
// hands each line on as it appends it, past any window, in lane order; what
// a later lane held waits for the lanes before it to end.
TEST(OrderedLog, AloneTheAppenderHandsLinesOnItselfAndNeverWaits) {
    engine::OrderedLog log(3, 8);
    std::vector<std::string> handedOn;
    std::vector<std::string> failures;
    log.handOnWhenAppended([&](const engine::OrderedLog::Lines& lines) {
        handedOn.push_back(lines.text);
        for (const engine::OrderedLog::Lines::Span& failure : lines.failures) failures.emplace_back(lines.line(failure));
    });
    ASSERT_TRUE(log.append(2, "held", Kind::BackedUp));
    EXPECT_EQ(handedOn, std::vector<std::string>{}) << "a lane behind the front";
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        const std::string line = "front line " + std::to_string(i);
        ASSERT_TRUE(log.append(0, line, i == 7 ? Kind::Failure : Kind::BackedUp));
        expected.push_back(line + "\r\n");
    }
    EXPECT_EQ(handedOn, expected) << "each line of the front as it comes, past the window";
    log.endLane(0);
    log.endLane(1);
    ASSERT_TRUE(log.append(2, "last", Kind::BackedUp));
    expected.push_back("held\r\nlast\r\n");
    EXPECT_EQ(handedOn, expected);
    EXPECT_EQ(failures, std::vector<std::string>{"front line 7"});
    log.endLane(2);
    EXPECT_EQ(takeText(log), std::nullopt);
}

}  // namespace
