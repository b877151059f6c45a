#include "engine/ordered_log.h"

namespace engine {

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes) : lanes_(lanes), windowBytes_(windowBytes) {}

bool OrderedLog::append(std::size_t lane, std::string_view line, LineKind kind) {
    std::unique_lock lock(mutex_);
    // The lane in front waits only for its own lines to be taken, which
    // always happens; a later lane waits for the window, which the front
    // empties by moving on.
    roomMade_.wait(lock, [&] {
        if (stopped_ || handOn_) return true;
        return lane == front_ ? lanes_[lane].lines.text.size() < windowBytes_ : heldBytes_ < windowBytes_;
    });
    Lines& lines = lanes_[lane].lines;
    std::string& text = lines.text;
    if (kind == LineKind::Failure) lines.failures.push_back({text.size(), line.size()});
    text.append(line);
    text.append("\r\n");
    heldBytes_ += line.size() + 2;
    if (stopped_) return false;
    if (handOn_) {
        handOnFront(lock);
    } else if (lane == front_) {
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

void OrderedLog::endLane(std::size_t lane) {
    const std::lock_guard lock(mutex_);
    lanes_[lane].ended = true;
    if (lane == front_) frontReady_.notify_one();
}

bool OrderedLog::collectFront(Lines& out) {
    bool moved = false;
    while (front_ < lanes_.size()) {
        Lane& lane = lanes_[front_];
        if (!lane.lines.text.empty()) {
            // One lane's lines at a time, handed over whole rather than
            // copied: a lane held back may fill the window alone.
            if (!out.text.empty()) break;
            std::swap(out, lane.lines);
        }
        if (!lane.ended) break;
        ++front_;
        moved = true;
    }
    return moved;
}

std::optional<OrderedLog::Lines> OrderedLog::takeNext() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_) return std::nullopt;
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
        Lines& held = lanes_[front_].lines;
        if (held.text.empty()) continue;
        Lines out;
        std::swap(out, held);
        heldBytes_ -= out.text.size();
        return out;
    }
    return std::nullopt;
}

}  // namespace engine
