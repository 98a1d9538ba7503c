/*
 * Builds one session over a copy of the plan with every element selected, hooks GSRoot and DG to
 * it, and afterwards judges whether the run's time may count. What either library or the session
 * reports ends up in one list of problems, which Check looks at first. The hooks hold a pointer to
 * this object, so it has to stay where it was built while its scope lives.
 */
#include "bench/BenchSession.h"

#include "DGControl.h"
#include "GSRootControl.h"
#include "bench/BenchErrors.h"
#include "entries/EntryTable.h"

namespace host {

BenchSession::BenchSession(const std::vector<Element>& elements, const AlignCase* line)
{
    session = std::make_unique<HostSession>(Plan(elements), Faults(), ImplementedEntries());
    session->SetPhase(Phase::Running);
    std::vector<std::string> all;
    all.reserve(elements.size());
    for (const Element& element : elements)
        all.push_back(element.id);
    session->plan().SetSelection(std::move(all));
    if (line != nullptr)
        session->SetInputProvider([line](const InputRequest& request) {
            InputAnswer answer;
            answer.cancelled = false;
            // A Point request gets the line's start and any other kind its end, so asking for a
            // point and then for the line's end yields the whole line.
            answer.point = request.kind == InputRequest::Kind::Point ? line->from : line->to;
            return answer;
        });
    gsroot::HostHooks gsrootHooks;
    gsrootHooks.trace = [this](const char* bytes, size_t count) { trace.Append(bytes, count); };
    gsrootHooks.problem = [this](const std::string& problem) { problems.push_back("GSRoot: " + problem); };
    // The module shows no alert here, and DG acts on its own for nobody.
    dg::HostHooks dgHooks;
    dgHooks.alert = [](const dg::Alert&) -> std::optional<Int32> { return 1; };
    dgHooks.notice = [](const std::string&) {};
    dgHooks.problem = [this](const std::string& problem) { problems.push_back("DG: " + problem); };
    scope.emplace(*session, std::move(gsrootHooks), std::move(dgHooks));
    // Taken once the scope is in place, so handles made while setting it up are not counted
    // against the run.
    liveBefore = gsroot::LiveHandleCount();
}

BenchSession::~BenchSession() = default;

void BenchSession::Check(const std::string& what, const std::string& title, size_t changed)
{
    // Session problems join those the hooks have already noted; the exception names the first in
    // the list, so a hook's problem goes before the session's.
    for (const Problem& problem : session->problems().All())
        problems.push_back(problem.text);
    if (!problems.empty())
        throw BenchFailure(what + ": the host noted a problem: " + problems.front());
    const NamedChanges& closed = session->undo().Closed();
    // On a plan of 1000, one change holding 999 elements fails, and so do two changes with the
    // right title.
    if (closed.size() != 1 || closed[0].title != title || closed[0].changes.size() != changed)
        throw BenchFailure(what + ": expected one named change \"" + title + "\" of " + std::to_string(changed) +
                           " elements, found " + std::to_string(closed.size()) + " changes" +
                           (closed.empty() ? std::string() : ", the first of " +
                                                               std::to_string(closed[0].changes.size()) +
                                                               " elements"));
    if (gsroot::LiveHandleCount() != liveBefore)
        throw BenchFailure(what + ": " + std::to_string(gsroot::LiveHandleCount() - liveBefore) +
                           " handles left behind");
    if (trace.All().empty())
        throw BenchFailure(what + ": nothing was traced");
}

}  // namespace host
