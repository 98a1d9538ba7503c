// The user at the web page of zarik-host serve: a step feed whose steps are
// what the page does. The web server's thread queues the page's actions;
// the module's thread takes them one at a time, as the scripted user's steps
// of a scenario file are taken, by the same readers and handlers. Whatever
// the page shows is published to the page's feed by the module's thread
// after every step and whenever it is about to wait for the user (only what
// changed); the server's thread only reads what was published.
#ifndef ZARIK_HOST_SERVE_LIVE_USER_H
#define ZARIK_HOST_SERVE_LIVE_USER_H

#include "run/StepRunner.h"
#include "scenario/StrictJson.h"
#include "serve/CallRows.h"
#include "serve/PageData.h"
#include "serve/PageFeed.h"
#include "serve/SavedSession.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What the module's thread answers to "Save as scenario".
struct SaveAnswer {
    bool        saved = false;
    std::string text;  // the scenario file, or why it cannot be saved now
};

// One thing the page asked for, waiting for the module's thread.
struct PageAction {
    enum class Kind { Step, AlertButton, Save, Quit };
    Kind                             kind = Kind::Step;
    Json                             step;        // Step: the step object as the page sent it
    Int32                            button = 1;  // AlertButton
    // Save: called once with the answer, on the module's thread (or on the
    // thread that ends the session).
    std::function<void(SaveAnswer)>  save;
    size_t                           bytes = 0;   // what the request brought, counted while queued
};

// What the actions waiting for the module's thread may hold at most: a
// client that posts faster than the module takes its steps is told to wait.
constexpr size_t QueuedActionsLimit = 1024;
constexpr size_t QueuedBytesLimit = 4u << 20;

// Whether an action was queued.
enum class QueueAnswer {
    Queued,
    Refused,  // the session takes it no more, or not now (why says)
    Busy,     // too much waits for the module's thread already
};

class LiveUser : public StepFeed {
public:
    // source: the scenario the session started from (its plan, selection
    // and host faults), sourceText its file's "host", "plan" and
    // "selection" as JSON text; log: the text of the host's summary not yet
    // taken, which the session keeps writing and the page's data takes;
    // recordCalls: the session records its host calls (serve --calls).
    LiveUser(const Scenario& source, std::string sourceText, std::string& log, bool recordCalls = false);

    // ---- the web server's threads -------------------------------------------

    // Reads a step the page sent as a scenario step of one of the kinds the
    // page takes; throws ScenarioError with the reader's place and message.
    // What can be known to misfit already is refused too: a menu item no
    // menu has, an undo or redo of more named changes than the history can
    // hold by the step's turn (each action queued before it adds at most
    // one).
    void CheckStep(const Json& step) const;
    // Queues an action, and counts it in *number (from 1); else says why
    // not: Refused when it cannot be taken (the session is over, an alert
    // waits for its button), Busy when the queue is full.
    QueueAnswer Queue(PageAction action, std::string* why, uint64_t* number = nullptr);
    // What the page is shown, and its changes.
    PageFeed& Feed() { return feed; }
    // The host calls taken so far, for the page's pane.
    const CallRows& Calls() const { return calls; }
    // Called once the session is over and no more actions are taken; wakes
    // everyone waiting for a state.
    void End();
    // Blocks until the module's thread first waits for the page: the module
    // is loaded and started; false when the session ended before.
    bool WaitUntilReady();

    // ---- the module's thread (StepFeed) -------------------------------------

    const Step*          Next(StepRunner& run) override;
    bool                 Drop(const Step& step, const ScenarioError& error, StepRunner& run) override;
    void                 Taken(const Step& step, StepRunner& run) override;
    std::optional<Int32> ChooseButton(const dg::Alert& alert, StepRunner& run) override;

private:
    PageAction Pop();
    void       Publish(StepRunner& run);
    // Shows the page a step that is not taken, and why.
    void       Refuse(const Json& step, const std::string& error);
    void       Refuse(const std::string& stepText, const std::string& error);
    void       Answer(PageAction& action, StepRunner& run);
    bool       Refusal(StepRunner& run, std::string* why) const;
    void       Forget(const Step& step);

    const Scenario& source;
    // The plan's ids, so that reading a step that names many elements
    // takes a look-up for each, not a walk of the plan.
    PlanIds          planIds;
    const std::string sourceText;
    const std::vector<std::string> kinds = {"menu",  "select", "selectWindow", "click", "point", "lineEnd",
                                            "cancel", "control", "undo",        "redo"};

    // Shared with the web server's threads.
    mutable std::mutex      mutex;
    std::condition_variable queued;     // an action was queued
    std::condition_variable started;    // ready or over
    std::deque<PageAction>  actions;
    PageFeed                feed;
    CallRows                calls;
    bool                    callsShown = false;  // the module's thread's own
    bool                    ready = false;
    bool                    over = false;    // no more actions are taken
    bool                    alertOpen = false;
    uint64_t                queuedCount = 0;
    size_t                  queuedBytes = 0;
    std::vector<std::string> menuItems;    // the registered menus' items, as last published
    size_t                  namedChanges = 0;  // applied and undone, as last published
    size_t                  stepsInHand = 0;   // steps taken from the queue since the last publication at the top

    // The module's thread's own.
    // The steps being taken (a palette's click waits for the steps of its
    // command): stable while taken, and let go once each is done, so that
    // the session keeps of a step only its text.
    std::list<Step>           steps;
    std::vector<TakenStep>    takenSteps;  // what Save writes
    std::vector<TakenStep>    takenShown;  // the page's list
    std::vector<std::string>  refused;     // {"step", "error"}, the step cut short when long
    std::optional<dg::Alert>  alert;
    PageData                  pageData;
    bool                      command = false;  // a command began since the last publication
    bool                      justPublished = false;  // by Taken at the top, with nothing done since
    bool                      quit = false;
    // What the plan's picture marks: the align lines and the moves since the
    // user's last command (a menu pick or a click on a dialog).
    size_t                    linesMark = 0;
    size_t                    changesMark = 0;
};

}  // namespace host

#endif
