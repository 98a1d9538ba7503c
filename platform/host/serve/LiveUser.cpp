#include "serve/LiveUser.h"

#include "calls/CallTape.h"
#include "run/steps/Steps.h"
#include "serve/JsonAppend.h"
#include "serve/SavedSession.h"
#include "serve/StepFit.h"
#include "util/Text.h"

#include <algorithm>

namespace host {

namespace {

// The most of a refused step's text, and of its error, the page is shown.
constexpr size_t RefusedStepShown = 1024;

}  // namespace

LiveUser::LiveUser(const Scenario& source, std::string sourceText, std::string& log, bool recordCalls)
    : source(source), sourceText(std::move(sourceText)), calls(recordCalls), pageData(log)
{
    for (size_t i = 0; i < source.plan.size(); ++i)
        planIds.emplace(source.plan[i].id, i);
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
    const StepKind* kind = FindStepKind(key);
    if (kind == nullptr)
        Fail("/", "this host takes no step " + QuotedExcerpt(key) + " yet");
    ReadContext context{source, false, &planIds};
    const std::any value = kind->read(step.begin().value(), context, "/" + key);
    std::lock_guard<std::mutex> lock(mutex);
    if (key == "menu") {
        const MenuPick& pick = std::any_cast<const MenuPick&>(value);
        if (pick.kind == MenuPick::Kind::ItemText &&
            std::find(menuItems.begin(), menuItems.end(), pick.text) == menuItems.end()) {
            std::string items;
            for (const std::string& item : menuItems)
                if (item != "-")
                    items += (items.empty() ? "" : ", ") + Quoted(item);
            Fail("/menu", "no menu has an item " + QuotedExcerpt(pick.text) + " to pick" +
                              (items.empty() ? std::string(" (no menu is registered)") : " (the items are " + items + ")"));
        }
    }
    if (key == "undo" || key == "redo") {
        const UndoRedo& undo = std::any_cast<const UndoRedo&>(value);
        const size_t waiting = actions.size() + stepsInHand;
        const size_t most = namedChanges + waiting;
        if (undo.count > most)
            Fail("/" + key, "the history cannot hold " + std::to_string(undo.count) + " named changes to " + key +
                                " by this step's turn: it holds " + std::to_string(namedChanges) + ", and " +
                                std::to_string(waiting) + " actions wait before it");
    }
}

QueueAnswer LiveUser::Queue(PageAction action, std::string* why, uint64_t* number)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (over) {
            *why = "the session has ended";
            return QueueAnswer::Refused;
        }
        if (action.kind == PageAction::Kind::Step && alertOpen) {
            *why = "an alert waits for its button";
            return QueueAnswer::Refused;
        }
        if (action.kind == PageAction::Kind::AlertButton && !alertOpen) {
            *why = "no alert is shown";
            return QueueAnswer::Refused;
        }
        // Quit is always taken: it is how the session ends.
        if (action.kind != PageAction::Kind::Quit &&
            (actions.size() >= QueuedActionsLimit || queuedBytes + action.bytes > QueuedBytesLimit)) {
            *why = "the module is busy: " + std::to_string(actions.size()) +
                   " actions wait for it; try again when it has taken them";
            return QueueAnswer::Busy;
        }
        queuedBytes += action.bytes;
        actions.push_back(std::move(action));
        if (number != nullptr)
            *number = ++queuedCount;
        else
            ++queuedCount;
    }
    queued.notify_one();
    return QueueAnswer::Queued;
}

void LiveUser::End()
{
    // Actions still queued are moved out under the lock, but their save callbacks run after it is
    // released, so a callback that comes back to this object cannot deadlock.
    std::deque<PageAction> left;
    {
        std::lock_guard<std::mutex> lock(mutex);
        over = true;
        left.swap(actions);
        // Set even if nothing was ever published, since WaitUntilReady would otherwise sleep
        // forever; it then returns false because over is set.
        ready = true;
    }
    for (PageAction& action : left)
        if (action.save)
            action.save({false, "the session has ended"});
    feed.End();
    started.notify_all();
    queued.notify_all();
}

bool LiveUser::WaitUntilReady()
{
    std::unique_lock<std::mutex> lock(mutex);
    started.wait(lock, [&] { return ready; });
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
    queuedBytes -= action.bytes;
    // Taken from the queue but not yet run: it still counts as a step that
    // may close a named change before a later undo's turn.
    if (action.kind == PageAction::Kind::Step)
        ++stepsInHand;
    return action;
}

// Why the session cannot be saved now, if it cannot: a file saved while the
// module waits would end with the module still waiting.
bool LiveUser::Refusal(StepRunner& run, std::string* why) const
{
    if (alert) {
        *why = "an alert waits for its button";
        return true;
    }
    if (const ModuleWait* wait = run.Waiting()) {
        *why = "the module waits for " + WaitText(*wait) + "; finish or cancel that first";
        return true;
    }
    return false;
}

void LiveUser::Answer(PageAction& action, StepRunner& run)
{
    std::string why;
    if (Refusal(run, &why)) {
        action.save({false, why});
        return;
    }
    std::vector<std::string> saved;
    for (const TakenStep& step : takenSteps)
        saved.push_back(*step.text);
    try {
        std::string text = SavedScenario(run, SourceJson::parse(sourceText), saved);
        action.save({true, std::move(text)});
    } catch (const std::exception& error) {
        action.save({false, std::string("the session cannot be saved: ") + error.what()});
    }
}

void LiveUser::Publish(StepRunner& run)
{
    // The summary so far out before the module waits for the page.
    run.out.flush();
    Json alertJson = nullptr;
    if (alert) {
        alertJson = {{"title", alert->title}, {"message", alert->message}, {"buttons", alert->buttons}};
        if (!alert->detail.empty())
            alertJson["detail"] = alert->detail;
    }
    std::string why;
    const bool blocked = Refusal(run, &why);
    LiveView view{std::move(alertJson), blocked ? Json(why) : Json(nullptr), takenShown, refused,
                  linesMark, changesMark, command};
    command = false;
    PagePublication publication = pageData.Update(run, view);
    // The calls only as their count: the pane asks for the rows it shows.
    const calls::CallTape* tape = calls::CurrentTape();
    if ((tape != nullptr && calls.Take(*tape, run.session->plan())) || !callsShown) {
        const Json count = {{"recorded", calls.Recorded()}, {"count", calls.Count()}};
        publication.whole.emplace_back("calls", count.dump());
        callsShown = true;
    }
    // What the page's next steps are checked against is set before the page
    // is shown the state it will send them from: a page that saw a named
    // change and undid it at once was told the history held none.
    std::vector<std::string> items;
    for (const RegisteredMenu& menu : run.session->Menus())
        items.insert(items.end(), menu.items.begin(), menu.items.end());
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        first = !ready;
        ready = true;
        menuItems = std::move(items);
        namedChanges = run.session->undo().Closed().size() + run.session->undo().Undone().size();
        // A step taken at the top has ended when it is published; one the
        // module's wait took may still close a named change.
        if (run.Waiting() == nullptr)
            stepsInHand = 0;
    }
    feed.Publish(std::move(publication));
    if (first)
        started.notify_all();
}

void LiveUser::Refuse(const Json& step, const std::string& error)
{
    Refuse(step.dump(-1, ' ', false, Json::error_handler_t::replace), error);
}

// What the page is shown of a refused step is bounded, as the messages of a
// scenario are: a step of a megabyte of junk is kept as its first bytes.
void LiveUser::Refuse(const std::string& stepText, const std::string& error)
{
    std::string entry = "{\"step\":";
    if (stepText.size() <= RefusedStepShown) {
        entry += stepText;
    } else {
        size_t cut = RefusedStepShown;
        while (cut > 0 && ((unsigned char)stepText[cut] & 0xC0) == 0x80)
            --cut;
        AppendJsonString(entry, stepText.substr(0, cut) + "... (" + std::to_string(stepText.size()) + " bytes)");
    }
    entry += ",\"error\":";
    AppendJsonString(entry, error.size() <= RefusedStepShown ? error : error.substr(0, RefusedStepShown) + "...");
    entry += '}';
    refused.push_back(std::move(entry));
}

const Step* LiveUser::Next(StepRunner& run)
{
    for (;;) {
        if (quit)
            return nullptr;
        // The step just taken was published as it ended; nothing ran since.
        if (!justPublished || run.Waiting() != nullptr)
            Publish(run);
        justPublished = false;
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
            ReadContext context{source, false, &planIds};
            step.value = FindStepKind(key)->read(action.step.begin().value(), context, At(step.where, key));
        } catch (const ScenarioError& error) {
            Refuse(action.step, error.what());
            continue;
        }
        const std::string misfit = StepMisfit(step, run);
        if (!misfit.empty()) {
            run.out << "a step is refused: " << misfit << "\n";
            Refuse(action.step, misfit);
            continue;
        }
        // A command (a menu pick, a click on a dialog) starts what the
        // page marks (the align lines, the moves) afresh.
        if (run.Waiting() == nullptr && (key == "menu" || key == "click")) {
            linesMark = run.session->Lines().size();
            changesMark = run.session->undo().Applied();
            command = true;
        }
        const TakenStep taken{number, std::make_shared<const std::string>(
                                          action.step.dump(-1, ' ', false, Json::error_handler_t::replace))};
        takenShown.push_back(taken);
        takenSteps.push_back(taken);
        steps.push_back(std::move(step));
        return &steps.back();
    }
}

bool LiveUser::Drop(const Step& step, const ScenarioError& error, StepRunner& run)
{
    auto taken = std::find_if(takenSteps.begin(), takenSteps.end(),
                              [&](const TakenStep& each) { return each.number == step.number; });
    if (taken != takenSteps.end()) {
        Refuse(*taken->text, error.what());
        takenSteps.erase(taken);
        // Not yet shown as taken unless steps were taken inside it.
        if (!takenShown.empty() && takenShown.back().number == step.number &&
            takenShown.size() > pageData.TakenShown())
            takenShown.pop_back();
    }
    run.out << "step " << step.number << " refused: " << error.what() << "\n";
    Forget(step);
    return true;
}

void LiveUser::Taken(const Step& step, StepRunner& run)
{
    Forget(step);
    Publish(run);
    // At the top, nothing runs between this and the next step's Next; inside
    // a wait of the module's, the module runs on first.
    justPublished = run.Waiting() == nullptr;
}

void LiveUser::Forget(const Step& step)
{
    for (auto each = steps.begin(); each != steps.end(); ++each)
        if (&*each == &step) {
            steps.erase(each);
            return;
        }
}

std::optional<Int32> LiveUser::ChooseButton(const dg::Alert& shown, StepRunner& run)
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
            Refuse(action.step, "an alert waits for its button");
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
