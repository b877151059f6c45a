#include "engine/ordered_log.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <system_error>
#include <tuple>

namespace engine {

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes, Gathering gathering)
    : lanes_(lanes),
      windowBytes_(windowBytes),
      // The front waits for room once it holds a window's worth: gathering
      // more would keep it waiting for the delay.
      gatherBytes_(std::min(gathering.bytes, windowBytes)),
      gatherDelay_(gathering.delay),
      partsOpen_(lanes) {}

OrderedLog::OrderedLog(std::size_t lanes, std::size_t windowBytes) : OrderedLog(lanes, windowBytes, Gathering{}) {}

void OrderedLog::divideLane(std::size_t lane, std::size_t parts) {
    const std::lock_guard lock(mutex_);
    const std::size_t count = std::max<std::size_t>(parts, 1);
    partsOpen_ += count - lanes_[lane].parts.size();
    lanes_[lane].parts.resize(count);
}

namespace {

// Appends `number` and a space, without a string of its own: this runs
// under the log's lock for every line.
void appendNumber(std::string& to, std::size_t number) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
    to.append(digits, end.ptr);
    to += ' ';
}

void appendJournalEntry(std::string& to, std::size_t lane, std::size_t part, std::size_t line, std::string_view text) {
    appendNumber(to, lane);
    appendNumber(to, part);
    appendNumber(to, line);
    to += text;
    to += "\r\n";
}

}  // namespace

namespace {

struct Placed {
    std::size_t lane;
    std::size_t part;
    std::size_t line;
    std::string_view text;
};

// The number at the start of `entry`, which is then left after the space
// that ends it.
std::optional<std::size_t> takeNumber(std::string_view& entry) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), number);
    if (error != std::errc() || end == entry.data() + entry.size() || *end != ' ') return std::nullopt;
    entry.remove_prefix(static_cast<std::size_t>(end - entry.data()) + 1);
    return number;
}

}  // namespace

std::vector<std::string> OrderedLog::linesInOrder(const std::vector<std::string>& entries) {
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::string_view rest = entry;
        const std::optional<std::size_t> lane = takeNumber(rest);
        const std::optional<std::size_t> part = lane ? takeNumber(rest) : std::nullopt;
        const std::optional<std::size_t> line = part ? takeNumber(rest) : std::nullopt;
        if (line) placed.push_back({*lane, *part, *line, rest});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.lane, a.part, a.line) < std::tie(b.lane, b.part, b.line);
    });
    std::vector<std::string> lines;
    lines.reserve(placed.size());
    for (const Placed& entry : placed) lines.emplace_back(entry.text);
    return lines;
}

bool OrderedLog::append(std::size_t lane, std::size_t part, std::string_view line, LineKind kind) {
    std::unique_lock lock(mutex_);
    // The part in front waits only for its own lines to be taken, which
    // always happens; a later part waits for the window, which the front
    // empties by moving on.
    // The journal's entries wait for the taker alone, which takes them
    // whatever the order.
    const auto roomFor = [&] {
        if (stopped_ || handOn_) return true;
        if (unjournaledBytes_ >= 2 * gatherBytes_) return false;
        return inFront(lane, part) ? lanes_[lane].parts[part].lines.text.size() < windowBytes_
                                   : heldBytes_ < windowBytes_;
    };
    if (!roomFor()) {
        ++appendsWaiting_;
        roomMade_.wait(lock, roomFor);
        --appendsWaiting_;
    }
    Part& added = lanes_[lane].parts[part];
    std::string& text = added.lines.text;
    if (kind == LineKind::Failure) added.lines.failures.push_back({text.size(), line.size()});
    text.append(line);
    text.append("\r\n");
    heldBytes_ += line.size() + 2;
    const bool first = unjournaledBytes_ == 0;
    // The gathering's delay runs from its first line, not from when the
    // taker comes for it: a taker late from its last write (or from a
    // loaded machine) then takes at once.
    if (first && !handOn_) firstUnjournaledAt_ = std::chrono::steady_clock::now();
    if (!handOn_) {
        appendJournalEntry(unjournaled_, lane, part, added.added, line);
        unjournaledBytes_ += line.size() + 2;
    }
    ++added.added;
    if (stopped_) return false;
    if (handOn_) {
        handOnFront(lock);
    } else if (first || unjournaledBytes_ >= gatherBytes_) {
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
    --partsOpen_;
    if (inFront(lane, part) || partsOpen_ == 0) frontReady_.notify_one();
}

bool OrderedLog::wholePartNext() const {
    for (std::size_t lane = front_; lane < lanes_.size(); ++lane) {
        const std::vector<Part>& parts = lanes_[lane].parts;
        for (std::size_t part = lane == front_ ? lanes_[lane].front : 0; part < parts.size(); ++part) {
            if (!parts[part].ended) return false;
            if (!parts[part].lines.text.empty()) return true;
        }
    }
    return false;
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

std::optional<OrderedLog::Lines> OrderedLog::takeNext(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    // A wake-up and a write for every line would cost the appenders more
    // than their own work on small files.
    for (;;) {
        if (stopped_) return std::nullopt;
        if (gathering()) {
            const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
            const std::chrono::steady_clock::time_point gatheredBy = firstUnjournaledAt_ + gatherDelay_;
            if (now < gatheredBy && now < until) {
                frontReady_.wait_until(lock, std::min(gatheredBy, until));
                continue;
            }
        }
        Lines out;
        const bool moved = collectFront(out);
        heldBytes_ -= out.text.size();
        std::swap(out.journal, unjournaled_);
        unjournaledBytes_ = 0;
        if (moved || !out.text.empty() || !out.journal.empty()) roomMade_.notify_all();
        if (!out.text.empty() || !out.journal.empty()) {
            anyTaken_ = true;
            return out;
        }
        if (front_ == lanes_.size()) return std::nullopt;
        if (until == std::chrono::steady_clock::time_point::max()) {
            frontReady_.wait(lock);
        } else if (frontReady_.wait_until(lock, until) == std::cv_status::timeout && !gathering()) {
            return Lines{};
        }
    }
}

void OrderedLog::stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    frontReady_.notify_all();
    roomMade_.notify_all();
}

std::string OrderedLog::takeUnjournaled() {
    const std::lock_guard lock(mutex_);
    std::string taken;
    std::swap(taken, unjournaled_);
    unjournaledBytes_ = 0;
    return taken;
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
