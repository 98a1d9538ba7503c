// A scenario: the plan a scripted user works on, the faults the host injects,
// and the steps -- menu picks, selections and expectations. Read from a JSON
// file and validated strictly before anything runs (docs/scenarios.md).
#ifndef ZARIK_HOST_SCENARIO_H
#define ZARIK_HOST_SCENARIO_H

#include "Plan.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

// What is wrong with a scenario, and where: a JSON pointer ("/steps/3/menu")
// or, for a file that is no JSON, "line:column".
struct ScenarioError : std::runtime_error {
    ScenarioError(std::string where, const std::string& what)
        : std::runtime_error(what), where(std::move(where)) {}
    std::string where;
};

struct FaultSpec {
    int                      entry = 0;
    bool                     null = false;   // leave the entry out of the table
    GSErr                    answer = 0;     // else answer this code
    std::vector<std::string> elements;       // only for calls about these elements
    int                      call = 0;       // only the n-th matching call (0: all)
};

struct ProblemPattern {
    std::string text;
    bool        contains = false;  // a part of the problem's text, not all of it
};

struct UndoExpectation {
    std::string                             title;
    std::optional<std::vector<std::string>> changes;  // element ids, in order
};

// One ShellExecuteA call of the module.
struct OpenExpectation {
    std::optional<std::optional<std::string>> verb;      // not given: any; null: no verb passed
    std::string                               file;
    std::optional<bool>                       launched;  // not given: either
};

struct MenuExpectation {
    bool                                    registered = true;  // false: no menu expected
    std::optional<std::string>              title;
    std::optional<std::vector<std::string>> items;
};

struct AddOnExpectation {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<Int32>       describeResult;
};

// Lifecycle entry names: "DescribeAddOn", "RegisterInterface", "Initialize", "ReleaseAddOn".
// A value of nothing means the entry was not called.
using LifecycleExpectation = std::vector<std::pair<std::string, std::optional<Int32>>>;

struct Expectations {
    std::string                                                          where;  // "/steps/4/expect"
    std::optional<std::string>                                           trace;
    std::optional<std::map<int, int>>                                    calls;
    std::optional<std::vector<ProblemPattern>>                           problems;
    std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> texts;
    std::optional<std::vector<UndoExpectation>>                          undo;
    std::optional<std::vector<OpenExpectation>>                          opened;
    std::optional<MenuExpectation>                                       menu;
    std::optional<AddOnExpectation>                                      addOn;
    std::optional<LifecycleExpectation>                                  lifecycle;
    std::optional<int>                                                   liveHandles;
    std::optional<int>                                                   leaks;  // at the end only
};

struct MenuPick {
    enum class Kind { ItemText, ItemNumber, Raw } kind = Kind::ItemText;
    std::string text;      // ItemText
    Int32       item = 0;  // ItemNumber, Raw
    Int16       menuId = 0;  // Raw
};

struct Step {
    enum class Kind { Menu, Select, Expect } kind = Kind::Expect;
    std::string              where;  // "/steps/2"
    MenuPick                 pick;
    std::vector<std::string> select;
    Expectations             expect;
};

struct Scenario {
    std::string                 name;   // the file's stem
    std::string                 description;
    Int32                       environmentCode = 0;
    std::vector<FaultSpec>      faults;
    std::vector<Element>        plan;   // indexes from 1 in plan order
    std::vector<std::string>    selection;
    std::vector<Step>           steps;
    std::optional<Expectations> expectAtEnd;
};

// The menu a pick by item number picks from.
constexpr Int16 DefaultMenuId = 32500;

// Reads a scenario from JSON text; throws ScenarioError.
Scenario ParseScenario(const std::string& json, const std::string& name);
// Reads the scenario file; throws std::runtime_error with the whole message
// "<file>: <where>: <what>".
Scenario LoadScenarioFile(const std::string& path);

}  // namespace host

#endif
