// What changed of the page's view since the module's thread last looked:
// the elements whose fingerprint (text, box, flags) differs, whatever
// changed them (a command, an undo, a fault), each part whose JSON differs,
// the new entries of the lists that only grow and the new text of the trace
// and the log. The module's thread's own.
#ifndef ZARIK_HOST_SERVE_PAGE_DATA_H
#define ZARIK_HOST_SERVE_PAGE_DATA_H

#include "run/StepRunner.h"
#include "scenario/StrictJson.h"
#include "serve/PageFeed.h"
#include "serve/PageState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace host {

// A step the user took: its number and its JSON text, one text shared by
// the saved scenario's steps and the page's list.
struct TakenStep {
    int                                number = 0;
    std::shared_ptr<const std::string> text;
};

// What the live user adds to the session's own state.
struct LiveView {
    Json                            alert;        // the alert waiting for its button, or null
    Json                            saveBlocked;  // why Save cannot be done now, or null
    const std::vector<TakenStep>&   taken;        // in order
    const std::vector<std::string>& refused;      // {"step", "error"} as JSON texts, in order
    size_t                   linesMark = 0;    // the user's last command: lines drawn then
    size_t                   changesMark = 0;  // and named changes closed then
    bool                     command = false;  // a command began since the last look
};

class PageData {
public:
    // log: the host's summary as it grows; what was published is taken
    // out of it.
    explicit PageData(std::string& log) : log(log) {}

    PagePublication Update(StepRunner& run, const LiveView& view);
    // How many of the taken steps the page has been sent.
    size_t TakenShown() const;

private:
    void Part(PagePublication& publication, const std::string& key, const Json& value);
    void Elements(PagePublication& publication, const Plan& plan, CodePage page, const PlanGeometry* geometry);
    // The entries of a list that only grows, from those not yet published:
    // count of them, the i-th as JSON text.
    void Appended(PagePublication& publication, const std::string& key, size_t count,
                  const std::function<std::string(size_t)>& entry);

    std::string&                       log;
    std::vector<ElementPrints>         prints;  // as last published
    std::vector<std::string>           selection;
    bool                               selectionShown = false;
    std::map<std::string, std::string> parts;   // key -> the text last published
    std::map<std::string, size_t>      shown;   // a list's key -> entries published
    std::tuple<size_t, size_t, size_t, bool> markedKey{0, 0, 0, false};
    bool                               markedShown = false;
    size_t                             traceShown = 0;
    DialogPictures                     dialogs;

};

}  // namespace host

#endif
