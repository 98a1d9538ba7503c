#include "run/Journal.h"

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

ExpectWindow Journal::Take(const TraceCapture& traceCapture, const HostSession& session,
                           const std::vector<dg::Alert>& alertsShown)
{
    ExpectWindow window;
    window.trace = {&traceCapture, std::min(trace, traceCapture.Size()), traceCapture.Size()};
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

    // The named changes the plan holds now in order, the open one's last;
    // the moves of those opened since the mark, and of the one open then
    // past what it held, are the window's, by reference: nothing of the
    // history is copied.
    const UndoHistory& history = session.undo();
    auto takeMoves = [&](const NamedChange& change) {
        size_t skip = 0;
        if (change.serial == openChange)
            skip = openSeen;
        else if (change.serial < nextChange)
            return;
        for (const ElementChange& element : change.changes)
            if (skip > 0)
                --skip;
            else if (element.boxBefore() && element.boxAfter())
                window.moves.push_back(&element);
    };
    for (const NamedChange& change : history.Closed())
        takeMoves(change);
    const NamedChange* open = history.Open();
    if (open != nullptr)
        takeMoves(*open);
    nextChange = history.NextSerial();
    openChange = open != nullptr ? open->serial : 0;
    openSeen = open != nullptr ? open->changes.size() : 0;
    return window;
}

std::vector<Problem> Journal::ProblemsSince(const Problems& all) const
{
    const std::vector<Problem>& noted = all.All();
    return {noted.begin() + (long)std::min(problems, noted.size()), noted.end()};
}

}  // namespace host
