#include "engine/ordered_log.h"

namespace engine {

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes) : lanes_(lanes), windowBytes_(windowBytes) {}

bool OrderedLog::append(std::size_t lane, std::string_view line) {
    std::unique_lock lock(mutex_);
    // The lane in front waits only for its own lines to be taken, which
    // always happens; a later lane waits for the window, which the front
    // empties by moving on.
    roomMade_.wait(lock, [&] {
        if (abandoned_) return true;
        return lane == front_ ? lanes_[lane].text.size() < windowBytes_ : heldBytes_ < windowBytes_;
    });
    if (abandoned_) return false;
    std::string& text = lanes_[lane].text;
    text.append(line);
    text.append("\r\n");
    heldBytes_ += line.size() + 2;
    if (lane == front_) frontReady_.notify_one();
    return true;
}

void OrderedLog::endLane(std::size_t lane) {
    const std::lock_guard lock(mutex_);
    lanes_[lane].ended = true;
    if (lane == front_) frontReady_.notify_one();
}

bool OrderedLog::collectFront(std::string& out) {
    bool moved = false;
    while (front_ < lanes_.size()) {
        Lane& lane = lanes_[front_];
        if (!lane.text.empty()) {
            // One lane's text at a time, handed over whole rather than
            // copied: a lane held back may fill the window alone.
            if (!out.empty()) break;
            out.swap(lane.text);
        }
        if (!lane.ended) break;
        ++front_;
        moved = true;
    }
    return moved;
}

std::optional<std::string> OrderedLog::takeNext() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abandoned_) return std::nullopt;
        std::string out;
        const bool moved = collectFront(out);
        heldBytes_ -= out.size();
        if (moved || !out.empty()) roomMade_.notify_all();
        if (!out.empty()) return out;
        if (front_ == lanes_.size()) return std::nullopt;
        frontReady_.wait(lock);
    }
}

void OrderedLog::abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    frontReady_.notify_all();
    roomMade_.notify_all();
}

}  // namespace engine
