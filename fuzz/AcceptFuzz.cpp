// A scenario file written back by run --accept. Whatever the text, once the
// reader takes it as a scenario, writing every expect back (each given a
// value of every kind an observation can have) must give a text the reader
// takes again, with the same steps; a text the reader refuses is never
// written back. Nothing but a ScenarioError may come out of either.
#include "Finding.h"
#include "run/AcceptedScenario.h"
#include "run/ScenarioReader.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::Scenario scenario;
    try {
        scenario = host::ParseScenario(text, "fuzz");
    } catch (const host::ScenarioError&) {
        return 0;
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("the scenario reader let through: ") + error.what());
    }
    // Observations of the forms the checks write, at every expect there is,
    // one after the last step, and at the end.
    std::vector<host::ObservedExpect> observed;
    const host::OrderedJson trace = host::OrderedJson::array({"a line", "\"quoted\" \\ and \xC3\xA9"});
    auto values = [&]() {
        std::vector<std::pair<std::string, host::OrderedJson>> all = {
            {"trace", trace},
            {"undo", host::OrderedJson::array({{{"title", "To Uppercase"}, {"changes", host::OrderedJson::array()}}})},
            {"liveHandles", 0},
        };
        return all;
    };
    for (const host::Step& step : scenario.steps)
        if (step.kind == "expect")
            observed.push_back({step.where + "/expect", values()});
    observed.push_back({"/steps/" + std::to_string(scenario.steps.size()) + "/expect", values()});
    observed.push_back({"/expectAtEnd", {{"problems", host::OrderedJson::array({"a problem"})}, {"leaks", 1}}});
    std::string accepted;
    try {
        accepted = host::AcceptedScenario(text, observed);
    } catch (const std::runtime_error&) {
        return 0;  // a text the observations do not fit: not written back
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string("writing back let through: ") + error.what());
    }
    try {
        const host::Scenario again = host::ParseScenario(accepted, "fuzz");
        size_t steps = scenario.steps.size();
        bool anyExpect = scenario.expectAtEnd.has_value();
        for (const host::Step& step : scenario.steps)
            anyExpect = anyExpect || step.kind == "expect";
        if (!anyExpect)
            ++steps;  // the expect added after the last step
        if (again.steps.size() != steps)
            fuzz::Fatal("the scenario written back has " + std::to_string(again.steps.size()) + " steps, not " +
                        std::to_string(steps));
    } catch (const host::ScenarioError& error) {
        fuzz::Fatal("the scenario written back does not read: " + error.where + ": " + error.what());
    }
    return 0;
}
