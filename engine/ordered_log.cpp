#include "engine/ordered_log.h"

#include <algorithm>

namespace engine {

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes, Gathering gathering)
    : lanes_(lanes),
      windowBytes_(windowBytes),
      // The front waits for room once it holds a window's worth: gathering
      // more would keep it waiting for the delay.
      gatherBytes_(std::min(gathering.bytes, windowBytes)),
      gatherDelay_(gathering.delay) {}

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes) : OrderedLog(lanes, windowBytes, Gathering{}) {}

void OrderedLog::divideLane(std::size_t lane, std::size_t parts) {
    const std::lock_guard lock(mutex_);
    lanes_[lane].parts.resize(std::max<std::size_t>(parts, 1));
}

bool OrderedLog::append(std::size_t lane, std::size_t part, std::string_view line, LineKind kind) {
    std::unique_lock lock(mutex_);
    // The part in front waits only for its own lines to be taken, which
    // always happens; a later part waits for the window, which the front
    // empties by moving on.
    const auto roomFor = [&] {
        if (stopped_ || handOn_) return true;
        return inFront(lane, part) ? lanes_[lane].parts[part].lines.text.size() < windowBytes_
                                   : heldBytes_ < windowBytes_;
    };
    if (!roomFor()) {
        ++appendsWaiting_;
        roomMade_.wait(lock, roomFor);
        --appendsWaiting_;
    }
    Lines& lines = lanes_[lane].parts[part].lines;
    std::string& text = lines.text;
    if (kind == LineKind::Failure) lines.failures.push_back({text.size(), line.size()});
    text.append(line);
    text.append("\r\n");
    heldBytes_ += line.size() + 2;
    if (stopped_) return false;
    if (handOn_) {
        handOnFront(lock);
    } else if (inFront(lane, part) && (text.size() == line.size() + 2 || text.size() >= gatherBytes_)) {
        // The first line starts the taker's delay; the gathered lines end it.
        frontReady_.notify_one();
    }
    return true;
}

void OrderedLog::handOnFront(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        Lines out;
        collectFront(out);
        heldBytes_ -= out.text.size();
        if (out.text.empty()) return;
        lock.unlock();
        handOn_(out);
        lock.lock();
    }
}

void OrderedLog::handOnWhenAppended(std::function<void(const Lines&)> handOn) {
    const std::lock_guard lock(mutex_);
    handOn_ = std::move(handOn);
}

std::size_t OrderedLog::appendsWaiting() {
    const std::lock_guard lock(mutex_);
    return appendsWaiting_;
}

void OrderedLog::endPart(std::size_t lane, std::size_t part) {
    const std::lock_guard lock(mutex_);
    lanes_[lane].parts[part].ended = true;
    if (inFront(lane, part)) frontReady_.notify_one();
}

bool OrderedLog::collectFront(Lines& out) {
    bool moved = false;
    while (front_ < lanes_.size()) {
        Lane& lane = lanes_[front_];
        Part& part = lane.parts[lane.front];
        if (!part.lines.text.empty()) {
            // One part's lines at a time, handed over whole rather than
            // copied: a part held back may fill the window alone.
            if (!out.text.empty()) break;
            std::swap(out, part.lines);
        }
        if (!part.ended) break;
        moved = true;
        if (++lane.front == lane.parts.size()) ++front_;
    }
    return moved;
}

bool OrderedLog::frontGathering() const {
    if (front_ == lanes_.size()) return false;
    const Lane& lane = lanes_[front_];
    const Part& part = lane.parts[lane.front];
    return !part.ended && !part.lines.text.empty() && part.lines.text.size() < gatherBytes_;
}

std::optional<OrderedLog::Lines> OrderedLog::takeNext() {
    std::unique_lock lock(mutex_);
    // A wake-up and a write for every line would cost the appenders more
    // than their own work on small files.
    std::optional<std::chrono::steady_clock::time_point> gatheredBy;
    for (;;) {
        if (stopped_) return std::nullopt;
        if (frontGathering()) {
            const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
            if (!gatheredBy) gatheredBy = now + gatherDelay_;
            if (now < *gatheredBy) {
                frontReady_.wait_until(lock, *gatheredBy);
                continue;
            }
        }
        Lines out;
        const bool moved = collectFront(out);
        heldBytes_ -= out.text.size();
        if (moved || !out.text.empty()) roomMade_.notify_all();
        if (!out.text.empty()) return out;
        if (front_ == lanes_.size()) return std::nullopt;
        frontReady_.wait(lock);
    }
}

void OrderedLog::stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    frontReady_.notify_all();
    roomMade_.notify_all();
}

std::optional<OrderedLog::Lines> OrderedLog::takeHeld() {
    const std::lock_guard lock(mutex_);
    for (; front_ < lanes_.size(); ++front_) {
        Lane& lane = lanes_[front_];
        for (; lane.front < lane.parts.size(); ++lane.front) {
            Lines& held = lane.parts[lane.front].lines;
            if (held.text.empty()) continue;
            Lines out;
            std::swap(out, held);
            heldBytes_ -= out.text.size();
            return out;
        }
    }
    return std::nullopt;
}

}  // namespace engine
