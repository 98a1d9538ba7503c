#include "Journal.h"

#include <algorithm>

namespace host {

namespace {

// The items of items past the first from, and from moved to the end.
template <typename Item>
std::vector<Item> Past(const std::vector<Item>& items, size_t& from)
{
    std::vector<Item> past(items.begin() + (long)std::min(from, items.size()), items.end());
    from = items.size();
    return past;
}

}  // namespace

ExpectWindow Journal::Take(const TraceCapture& traceCapture, HostSession& session,
                           const std::vector<dg::Alert>& alertsShown)
{
    ExpectWindow window;
    window.trace = traceCapture.From(std::min(trace, traceCapture.Size()));
    trace = traceCapture.Size();

    const std::vector<int>& perEntry = session.CallsPerEntry();
    calls.resize(perEntry.size(), 0);
    for (size_t entry = 0; entry < perEntry.size(); ++entry)
        if (perEntry[entry] != calls[entry])
            window.calls[(int)entry] = perEntry[entry] - calls[entry];
    calls = perEntry;

    window.problems = Past(session.problems().All(), problems);
    window.opens = Past(session.Opens(), opens);
    window.alerts = Past(alertsShown, alerts);
    window.inputs = Past(session.Inputs(), inputs);

    // Every change of the undo history in order, the open named change's
    // last; those past the mark that are moves are the window's, by
    // reference: nothing of the history is copied.
    size_t seen = 0;
    auto takeMoves = [&](const NamedChange& change) {
        if (seen + change.changes.size() <= changes) {
            seen += change.changes.size();
            return;
        }
        for (const ElementChange& element : change.changes)
            if (seen++ >= changes && element.boxBefore && element.boxAfter)
                window.moves.push_back(&element);
    };
    for (const NamedChange& change : session.undo().Closed())
        takeMoves(change);
    if (const NamedChange* open = session.undo().Open())
        takeMoves(*open);
    changes = seen;
    return window;
}

std::vector<Problem> Journal::ProblemsSince(const Problems& all) const
{
    const std::vector<Problem>& noted = all.All();
    return {noted.begin() + (long)std::min(problems, noted.size()), noted.end()};
}

}  // namespace host
