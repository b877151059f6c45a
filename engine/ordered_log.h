#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The run's log lines in the order of the folder list and of each folder's
// listing, whatever order the workers finish in. Each folder is a lane, made
// of one part or of as many as divideLane gives it, each part filled by one
// thread in its own order. The part in front (the first that has not ended)
// is handed on as its lines come; a later part's lines wait here until every
// part before it has ended. What waits is held up to a window of
// `windowBytes`: once that is full, a later lane's next line blocks until
// the front moves on. The lane in front never blocks, so the log always
// moves, and memory stays bounded whatever the number of files. The front's
// lines are gathered before they are handed on: up to `gathering.bytes`, or
// for `gathering.delay` after the first of them, so the taker wakes once for
// many small lines, never long after one (the log's very first line is
// handed on at once, and so is a part held back once the front reaches it,
// and what is in front while a later lane waits for room).
//
// A line held back is lost with the process, so every line is also handed
// on as it comes, in any order, with its place in the order: what a journal
// keeps until the line is in the log. Those are gathered in the same way,
// and an append waits while two gatherings' worth of them are not yet
// taken, so that they never lag far behind the copies whatever the load.
//
// Safe to use from any number of threads at once.
class OrderedLog {
public:
    enum class LineKind { BackedUp, Failure };

    // Lines handed on together, and which of them tell of a failure.
    struct Lines {
        struct Span {
            std::size_t start;
            std::size_t size;  // without the line end
        };
        std::string text;  // each line ended by CR LF
        std::vector<Span> failures;
        // Lines added since the last take, of any part, in the order they
        // came, each as a journal entry: its place in the order and the
        // line, "<lane> <part> <line in the part> <text>" ended by CR LF.
        // Entries sorted by their three numbers give the log's order.
        std::string journal;

        std::string_view line(const Span& span) const { return std::string_view(text).substr(span.start, span.size); }
    };

    // How long the lines in front are gathered: until they make `bytes`
    // (the window, if less) or `delay` has passed since the first of them
    // came, however late the taker comes for them.
    struct Gathering {
        std::size_t bytes = std::size_t{64} << 10;
        // Short against the log's bound (the copies of its last 100 ms), so
        // that a busy machine's wait for the taker fits beside it; a write
        // every 10 ms costs the run next to nothing.
        std::chrono::milliseconds delay{10};
    };

    OrderedLog(std::size_t lanes, std::size_t windowBytes, Gathering gathering);
    // With the usual gathering.
    OrderedLog(std::size_t lanes, std::size_t windowBytes);

    // Gives `lane` `parts` parts (at least one), in their order, before
    // anything is added to it.
    void divideLane(std::size_t lane, std::size_t parts);

    // Adds `line` (without a line end) as the next line of part `part` of
    // `lane`. Blocks while the window is full and the part is not in front.
    // Returns false once the log has been stopped: the line is still added,
    // without waiting for the window, since it records what was done; the
    // caller should stop.
    bool append(std::size_t lane, std::size_t part, std::string_view line, LineKind kind);
    // The same for a lane of one part.
    bool append(std::size_t lane, std::string_view line, LineKind kind) { return append(lane, 0, line, kind); }

    // Says that part `part` of `lane` has no more lines. Every part must end,
    // empty or not, before the parts after it can be handed on.
    void endPart(std::size_t lane, std::size_t part);
    // The same for a lane of one part.
    void endLane(std::size_t lane) { endPart(lane, 0); }

    // Waits until lines have come or are next in order, and returns the
    // lines added since the last take (Lines::journal) and those next in
    // order: all that one part has ready (the next call returns the next
    // part's). Lines that came since the last take are gathered first, as
    // the class says, unless every part has ended. Returns nullopt once
    // every lane has ended and all their lines have been returned, or once
    // the log is stopped. Returns empty Lines (no text, no journal) when
    // nothing has come by `until`.
    std::optional<Lines> takeNext(std::chrono::steady_clock::time_point until);
    // The same without a time limit.
    std::optional<Lines> takeNext() { return takeNext(std::chrono::steady_clock::time_point::max()); }

    // Stops the run's log: takeNext returns nullopt and append returns false
    // from now on, without waiting; what the lanes hold is kept for takeHeld.
    void stop();

    // Once stopped and no thread appends any more: the journal entries of
    // the lines added since the last take, for the journal to be whole
    // before the held lines go to the log.
    std::string takeUnjournaled();

    // Once stopped and no thread appends any more: the lines still held,
    // ended lanes or not, all of one lane at a time in lane order; nullopt
    // once none are left. Each lane's lines stay in its order, so the log
    // holds every line known, a folder cut short by the stop among them.
    std::optional<Lines> takeHeld();

    // For a run with no thread to spare for takeNext, whose lanes one thread
    // fills one after the other: from now on each append hands on what is
    // next in order itself, through `handOn`, before it returns, and never
    // waits for the window. What `handOn` throws comes out of append. What
    // is left once the last lane has ended, takeNext returns as ever. The
    // lines so handed on have no journal: each is handed on in order as it
    // comes.
    void handOnWhenAppended(std::function<void(const Lines&)> handOn);

    // How many appends wait for room at this moment: for a caller that must
    // know a writer is held before it acts.
    std::size_t appendsWaiting();

    // The lines of journal entries (each without its line end) in the
    // order of the log, without their places; an entry without a place is
    // left out. Never throws but for memory.
    static std::vector<std::string> linesInOrder(const std::vector<std::string>& entries);

private:
    struct Part {
        Lines lines;  // not yet handed on
        std::size_t added = 0;  // lines, handed on or not
        bool ended = false;
    };
    struct Lane {
        std::vector<Part> parts = std::vector<Part>(1);
        std::size_t front = 0;  // the first part that has not ended
    };

    bool inFront(std::size_t lane, std::size_t part) const { return lane == front_ && part == lanes_[lane].front; }

    // Whether the lines added since the last take are still being gathered.
    // The log's first line is not: a run killed in its first moments has
    // its journal from its first copy on. Nor are lines while an append
    // waits for room, which only a take makes, or while the part next in
    // order has ended, which nothing more will be added to: a part held
    // back is handed on at once when the front reaches it.
    bool gathering() const {
        return anyTaken_ && unjournaledBytes_ > 0 && unjournaledBytes_ < gatherBytes_ && partsOpen_ > 0 &&
               appendsWaiting_ == 0 && !wholePartNext();
    }

    // Whether the part whose lines are next in order (past the parts that
    // ended empty) has ended: what it holds is whole.
    bool wholePartNext() const;

    // Moves the lines of one part into `out`: the first, from the front on,
    // that has any. Parts that have ended are passed on the way; returns
    // whether the front moved.
    bool collectFront(Lines& out);

    // Hands on, through handOn_, every line that is next in order.
    void handOnFront(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable frontReady_;  // lines in front, or the front moved
    std::condition_variable roomMade_;    // the window emptied, or the front moved
    std::vector<Lane> lanes_;
    const std::size_t windowBytes_;
    const std::size_t gatherBytes_;
    const std::chrono::milliseconds gatherDelay_;
    std::size_t front_ = 0;
    std::size_t heldBytes_ = 0;
    std::string unjournaled_;  // journal entries not yet taken
    std::size_t unjournaledBytes_ = 0;  // their lines' bytes
    std::chrono::steady_clock::time_point firstUnjournaledAt_;  // when the first of them came
    std::size_t partsOpen_;    // parts of every lane not yet ended
    std::size_t appendsWaiting_ = 0;
    bool anyTaken_ = false;
    bool stopped_ = false;
    std::function<void(const Lines&)> handOn_;
};

}  // namespace engine
