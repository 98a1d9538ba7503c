// What the page of zarik-host serve is shown, as the module's thread last
// published it, and the changes that led there: a version, every element's
// JSON text (kept, and replaced only for the elements that changed), the
// other parts of the page's view as JSON texts, and the last DeltasKept
// deltas, so that a page that reconnects catches up from where it was. A
// snapshot is the stored texts put together, never the plan walked again.
// Shared by the module's thread (Publish), the I/O thread (streams, the
// driving tab) and whoever asks for a snapshot: one lock, held briefly.
#ifndef ZARIK_HOST_SERVE_PAGE_FEED_H
#define ZARIK_HOST_SERVE_PAGE_FEED_H

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

constexpr size_t DeltasKept = 256;
// And at most this many bytes of them (the oldest go first): a reconnect
// from before them gets a snapshot.
constexpr size_t DeltasBytesKept = 32u << 20;
// Of the module's trace and the host's log, snapshots hold the last this
// many bytes (from a line's start): a session of many whole-floor commands
// writes megabytes of each. The snapshot says how many bytes it leaves out
// ("traceLeftOut", "logLeftOut").
constexpr size_t TextKept = 8u << 20;

// A snapshot message of the stream, shared by every reader of its version;
// its data (the snapshot object) is message's [dataOffset, +dataLength).
struct SnapshotText {
    std::shared_ptr<const std::string> message;
    size_t                             dataOffset = 0;
    size_t                             dataLength = 0;
};

// An element that changed: its JSON whole, which snapshots show, and what a
// delta sends of it.
struct ElementShown {
    size_t      position = 0;  // in the plan
    std::string whole;
    std::string change;  // {"id", and only what changed}; empty: the whole
};

// What changed since the last publication, as JSON texts.
struct PagePublication {
    size_t                                           elementCount = 0;
    std::vector<ElementShown>                        elements;
    std::vector<std::pair<std::string, std::string>> whole;     // a part's key and its whole text
    std::vector<std::pair<std::string, std::vector<std::string>>> appended;  // a list's key, its new entries
    std::string                                      traceGained;
    std::string                                      logGained;
    bool                                             command = false;  // the user began a new command

    bool Empty() const;
};

// Messages for one event stream: a snapshot (when its reader's version is
// unknown or no longer kept), then the deltas after it.
struct FeedMessages {
    std::vector<std::shared_ptr<const std::string>> messages;
    uint64_t                                        version = 0;  // the last one in messages
};

class PageFeed {
public:
    // Parts kept for snapshots only: the page works them out from the deltas.
    static bool SnapshotOnly(const std::string& key);

    // Called after every change, outside the lock, on the changing thread.
    void OnChange(std::function<void()> listener);

    // The module's thread: applies the publication; a delta when it
    // changed anything the page is sent.
    void Publish(PagePublication publication);
    // The tab that drives (none: the seat is free); a delta when it changes.
    void SetDriver(std::optional<std::string> driver);
    std::optional<std::string> Driver() const;
    // The session is over: a last delta.
    void End();
    bool Ended() const;

    uint64_t Version() const;
    // The snapshot, made once for each version however many read it.
    SnapshotText Snapshot() const;
    // What a stream whose reader has seen version `seen` (none: nothing) is
    // sent now: nothing when it is up to date.
    FeedMessages After(std::optional<uint64_t> seen) const;

private:
    SnapshotText SnapshotLocked() const;
    void        AddDelta(std::string body, std::unique_lock<std::mutex>& lock);

    mutable std::mutex                                  mutex;
    std::function<void()>                               listener;
    uint64_t                                            version = 0;
    std::optional<std::string>                          driver;
    bool                                                ended = false;
    std::vector<std::string>                            elements;
    std::vector<std::pair<std::string, std::string>>    whole;     // in the order first published
    std::vector<std::pair<std::string, std::string>>    appended;  // key, entries joined by commas
    std::string                                         trace;
    std::string                                         log;
    size_t                                              traceLeftOut = 0;
    size_t                                              logLeftOut = 0;
    // The last snapshot made, while a reader holds it.
    mutable std::weak_ptr<const std::string>            snapshot;
    mutable uint64_t                                    snapshotVersion = 0;
    mutable size_t                                      snapshotHead = 0;
    std::deque<std::pair<uint64_t, std::shared_ptr<const std::string>>> deltas;
    size_t                                              deltasBytes = 0;
};

}  // namespace host

#endif
