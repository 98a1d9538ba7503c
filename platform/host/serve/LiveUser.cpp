#include "serve/LiveUser.h"

#include "Text.h"
#include "serve/PageState.h"
#include "serve/SavedSession.h"
#include "steps/Steps.h"

#include <algorithm>

namespace host {

namespace {

// How many refused steps the page is shown.
constexpr size_t RefusedShown = 20;

}  // namespace

LiveUser::LiveUser(const Scenario& source, SourceJson sourceJson, const std::string& log)
    : source(source), sourceJson(std::move(sourceJson)), log(log)
{
}

// ---- the web server's threads ---------------------------------------------------

void LiveUser::CheckStep(const Json& step) const
{
    if (!step.is_object() || step.size() != 1)
        Fail("/", "a step is an object with exactly one key, its kind");
    const std::string key = step.begin().key();
    if (std::find(kinds.begin(), kinds.end(), key) == kinds.end()) {
        std::string known;
        for (const std::string& kind : kinds)
            known += (known.empty() ? "" : ", ") + Quoted(kind);
        Fail("/", "the page takes no step " + QuotedExcerpt(key) + " (only " + known + ")");
    }
    // The readers look at nothing but the scenario the session started
    // from, which no thread changes.
    ReadContext context{source};
    FindStepKind(key)->read(step.begin().value(), context, "/" + key);
}

bool LiveUser::Queue(PageAction action, std::string* why, uint64_t* number)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (over) {
            *why = "the session has ended";
            return false;
        }
        if (action.kind == PageAction::Kind::Step && alertOpen) {
            *why = "an alert waits for its button";
            return false;
        }
        if (action.kind == PageAction::Kind::AlertButton && !alertOpen) {
            *why = "no alert is shown";
            return false;
        }
        actions.push_back(std::move(action));
        if (number != nullptr)
            *number = ++queuedCount;
        else
            ++queuedCount;
    }
    queued.notify_one();
    return true;
}

PublishedState LiveUser::WaitForState(std::optional<uint64_t> after, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (after)
        published.wait_for(lock, timeout, [&] { return current.version > *after || current.ended; });
    return current;
}

void LiveUser::End()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        over = true;
        current.ended = true;
        ++current.version;
        for (PageAction& action : actions)
            if (action.save)
                action.save->set_value({false, "the session has ended"});
        actions.clear();
        ready = true;
    }
    published.notify_all();
    queued.notify_all();
}

bool LiveUser::WaitUntilReady()
{
    std::unique_lock<std::mutex> lock(mutex);
    published.wait(lock, [&] { return ready; });
    return !over;
}

// ---- the module's thread ------------------------------------------------------------

PageAction LiveUser::Pop()
{
    std::unique_lock<std::mutex> lock(mutex);
    queued.wait(lock, [&] { return !actions.empty() || over; });
    if (actions.empty())
        return PageAction{PageAction::Kind::Quit, {}, 1, nullptr};
    PageAction action = std::move(actions.front());
    actions.pop_front();
    return action;
}

// Why the session cannot be saved now, if it cannot: a file saved while the
// module waits would end with the module still waiting.
bool LiveUser::Refusal(RunState& run, std::string* why) const
{
    if (alert) {
        *why = "an alert waits for its button";
        return true;
    }
    if (const RunState::Wait* wait = run.Waiting()) {
        *why = "the module waits for " + RunState::WaitText(*wait) + "; finish or cancel that first";
        return true;
    }
    return false;
}

void LiveUser::Answer(PageAction& action, RunState& run)
{
    std::string why;
    if (Refusal(run, &why)) {
        action.save->set_value({false, why});
        return;
    }
    std::vector<Json> saved;
    for (const TakenStep& step : takenSteps)
        saved.push_back(step.json);
    try {
        action.save->set_value({true, SavedScenario(run, sourceJson, saved)});
    } catch (const std::exception& error) {
        action.save->set_value({false, std::string("the session cannot be saved: ") + error.what()});
    }
}

void LiveUser::Publish(RunState& run)
{
    PlanMarks marks{linesMark, changesMark};
    Json state = PageState(run, marks);
    Json takenList = Json::array();
    for (const TakenStep& step : takenSteps)
        takenList.push_back({{"number", step.number}, {"step", step.json}});
    state["steps"] = std::move(takenList);
    Json refusedList = Json::array();
    for (const RefusedStep& step : refused)
        refusedList.push_back({{"step", step.json}, {"error", step.error}});
    state["refused"] = std::move(refusedList);
    if (alert) {
        state["alert"] = {{"title", alert->title}, {"message", alert->message}, {"buttons", alert->buttons}};
        if (!alert->detail.empty())
            state["alert"]["detail"] = alert->detail;
    } else {
        state["alert"] = nullptr;
    }
    std::string why;
    const bool blocked = Refusal(run, &why);
    state["canSave"] = !blocked;
    state["saveBlocked"] = blocked ? Json(why) : Json(nullptr);
    // Only what the trace and the log gained since the last time is copied.
    const std::string traceGained = run.trace.From(traceShown);
    traceShown += traceGained.size();
    {
        std::lock_guard<std::mutex> lock(mutex);
        current.state = std::move(state);
        current.trace += traceGained;
        if (log.size() > current.log.size())
            current.log.append(log, current.log.size(), std::string::npos);
        ++current.version;
        ready = true;
    }
    published.notify_all();
}

void LiveUser::Refuse(Json step, std::string error)
{
    refused.push_back({std::move(step), std::move(error)});
    if (refused.size() > RefusedShown)
        refused.erase(refused.begin(), refused.end() - (long)RefusedShown);
}

const Step* LiveUser::Next(RunState& run)
{
    for (;;) {
        if (quit)
            return nullptr;
        Publish(run);
        PageAction action = Pop();
        switch (action.kind) {
        case PageAction::Kind::Quit:
            quit = true;
            run.out << "the user ended the session\n";
            return nullptr;
        case PageAction::Kind::Save:
            Answer(action, run);
            continue;
        case PageAction::Kind::AlertButton:
            continue;  // the alert was answered before this was taken
        case PageAction::Kind::Step:
            break;
        }
        const int number = (int)takenSteps.size() + 1;
        const std::string key = action.step.begin().key();
        Step step;
        step.where = "/steps/" + std::to_string(number - 1);
        step.number = number;
        step.kind = key;
        try {
            ReadContext context{source};
            step.value = FindStepKind(key)->read(action.step.begin().value(), context, At(step.where, key));
        } catch (const ScenarioError& error) {
            Refuse(std::move(action.step), error.what());
            continue;
        }
        // A command (a menu pick, a click on a dialog) starts what the
        // plan's picture marks afresh.
        if (run.Waiting() == nullptr && (key == "menu" || key == "click")) {
            linesMark = run.session->Lines().size();
            changesMark = run.session->undo().Closed().size();
        }
        takenSteps.push_back({number, std::move(action.step)});
        steps.push_back(std::move(step));
        return &steps.back();
    }
}

bool LiveUser::Drop(const Step& step, const ScenarioError& error, RunState& run)
{
    auto taken = std::find_if(takenSteps.begin(), takenSteps.end(),
                              [&](const TakenStep& each) { return each.number == step.number; });
    if (taken != takenSteps.end()) {
        Refuse(std::move(taken->json), error.what());
        takenSteps.erase(taken);
    }
    run.out << "step " << step.number << " refused: " << error.what() << "\n";
    return true;
}

void LiveUser::Taken(const Step&, RunState& run)
{
    Publish(run);
}

std::optional<Int32> LiveUser::ChooseButton(const dg::Alert& shown, RunState& run)
{
    if (quit)
        return 1;
    alert = shown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        alertOpen = true;
    }
    Publish(run);
    std::optional<Int32> button;
    while (!button) {
        PageAction action = Pop();
        switch (action.kind) {
        case PageAction::Kind::AlertButton:
            button = action.button;
            break;
        case PageAction::Kind::Quit:
            quit = true;
            button = 1;
            break;
        case PageAction::Kind::Save:
            Answer(action, run);
            break;
        case PageAction::Kind::Step:
            Refuse(std::move(action.step), "an alert waits for its button");
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        alertOpen = false;
    }
    alert.reset();
    return button;
}

}  // namespace host
