// The host calls as the page's "Host calls" pane reads them (serve --calls):
// the module's thread takes the calls that ended off the session's tape
// after every step, one readable line a call (calls/CallText.h, the
// summary's form); the web server's threads answer the pane's ranges out of
// them, filtered by entry, element and step. The page's stream carries only
// their count.
#ifndef ZARIK_HOST_SERVE_CALL_ROWS_H
#define ZARIK_HOST_SERVE_CALL_ROWS_H

#include "calls/CallTape.h"
#include "session/Plan.h"
#include "util/JsonWriter.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

// The most rows one request is answered.
constexpr size_t CallRowsLimit = 1000;

// What the pane asks for: the filtered calls from `from` (from 0), at most
// `count` of them.
struct CallQuery {
    size_t                     from = 0;
    size_t                     count = 100;
    std::string                entry;    // a number, or a part of the entry's name; empty: any
    std::string                element;  // an element's id; empty: any
    std::optional<Int32>       step;     // the step's number (0 start-up, -1 shut-down)
};

// Reads the request's parameters; false with why for a bad one.
bool ReadCallQuery(const std::map<std::string, std::string>& parameters, CallQuery* query, std::string* why);

class CallRows {
public:
    explicit CallRows(bool recorded) : recorded(recorded) {}
    bool Recorded() const { return recorded; }

    // The module's thread: takes the tape's calls not taken yet, up to the
    // first entry call that has not returned, and the plan's new element
    // ids; true when it took any call.
    bool Take(const calls::CallTape& tape, const Plan& plan);
    size_t Count() const;

    // The web server's threads: {"recorded", "count", "total", "from",
    // "calls": [{"n", "step", "entry", "name", "line"}]}, total the calls
    // that pass the filter; an unknown element passes none.
    Json Answer(const CallQuery& query) const;

private:
    struct Row {
        Int32       step;
        Int16       entry;
        std::string line;
    };
    bool Passes(const Row& row, const CallQuery& query, Int32 index) const;

    const bool                              recorded;
    size_t                                  taken = 0;  // the tape's calls taken (the module's thread's own)
    mutable std::mutex                      mutex;
    std::vector<Row>                        rows;
    std::unordered_map<std::string, Int32>  indexOf;  // element id -> its plan index
    size_t                                  idsTaken = 0;
    // The last filter's passing rows, kept and extended as rows come, so
    // that scrolling a filtered pane reads each line once.
    mutable std::string                     cachedKey;
    mutable std::vector<uint32_t>           cachedRows;
    mutable size_t                          cachedUpTo = 0;
};

}  // namespace host

#endif
