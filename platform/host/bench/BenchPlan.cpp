#include "bench/BenchPlan.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace host {

namespace {

using nlohmann::json;

const char* const words[] = {"Room", "Level", "Stair", "Kitchen", "Bath", "Corridor", "Office",
                             "Lobby", "north", "south", "wing", "b12", "3rd", "Store"};

// Element i of a plan: a text when i is even, a text label when odd; its
// text 20 to 60 characters; its box in a grid of 100 columns.
Element PlanElement(size_t i)
{
    Element element;
    element.id = "e" + std::to_string(i + 1);
    element.typeID = i % 2 == 0 ? API_TextID : API_LabelID;
    // 7 and 41 share no factor, so 41 elements in a row take each length from 20 to 60 once.
    const size_t length = 20 + (i * 7) % 41;
    std::string text;
    // Words are added until the text is long enough, then it is cut: element 0 picks words 0, 3,
    // 10, 3 and becomes "Room Kitchen wing Ki".
    for (size_t w = i; text.size() < length; w = w * 7 + 3)
        text += std::string(words[w % (sizeof words / sizeof words[0])]) + " ";
    element.text = text.substr(0, length);
    element.labelKind = API_LabelKind_Text;
    // Element 205 stands in column 5, row 2: its box runs from 150.25, 40 to 170.75, 52. Boxes
    // never touch.
    const double x = (double)(i % 100) * 30.0 + 0.25, y = (double)(i / 100) * 20.0;
    element.box = {x, y, x + 20.5, y + 12.0};
    return element;
}

}  // namespace

std::vector<Element> MakePlan(int size)
{
    std::vector<Element> elements;
    elements.reserve((size_t)size);
    for (size_t i = 0; i < (size_t)size; ++i)
        elements.push_back(PlanElement(i));
    return elements;
}

// The two points of each case span its line: equal x for vertical, equal y for horizontal, a slope
// for tangential.
const AlignCase alignCases[3] = {
    {"vertical", 1, {5000, -10, 0}, {5000, 100000, 0}},
    {"horizontal", 2, {-10, -100, 0}, {100000, -100, 0}},
    {"tangential", 3, {0, -50, 0}, {1000, -800, 0}},
};

std::string ScenarioText(int size)
{
    const std::vector<Element> elements = MakePlan(size);
    const double lineX = 5000;
    json plan = json::array(), selection = json::array(), texts = json::object(), boxes = json::object();
    for (const Element& element : elements) {
        json item = {{"id", element.id},
                     {"type", element.typeID == API_TextID ? "text" : "label"},
                     {"text", *element.text},
                     {"box", {element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax}}};
        plan.push_back(item);
        selection.push_back(element.id);
        std::string upper = *element.text;
        for (char& c : upper)
            c = (char)std::toupper((unsigned char)c);
        texts[element.id] = upper;
        const double dx = lineX - element.box.xMin;  // anchor 1, the top left corner, onto the line
        boxes[element.id] = {lineX, element.box.yMin, element.box.xMax + dx, element.box.yMax};
    }
    const std::string count = std::to_string(size);
    json steps = json::array();
    steps.push_back({{"menu", "To Uppercase"}});
    steps.push_back({{"expect", {{"texts", texts}, {"undo", {"To Uppercase"}}, {"calls", {{"152", size}}}}}});
    steps.push_back({{"menu", "Align..."}});
    steps.push_back({{"click", {{"dialog", "Align"}, {"direction", "vertical"}}}});
    steps.push_back({{"point", {lineX, -10}}});
    steps.push_back({{"lineEnd", {lineX, 100000}}});
    // The history keeps its bytes: at a whole floor of a million it lets
    // "To Uppercase" go once the align's change is closed, so the second
    // named change is checked by its calls (one opened and closed since the first
    // expect).
    steps.push_back({{"expect", {{"boxes", boxes}, {"calls", {{"55", 1}, {"56", 1}, {"156", size}}}}}});
    json scenario = {{"description", "A whole floor of " + count + " texts and labels: to uppercase, then aligned "
                                     "vertically onto one line, every element checked after each."},
                     {"plan", plan},
                     {"selection", selection},
                     {"steps", steps},
                     {"expectAtEnd", {{"leaks", 0}}}};
    return scenario.dump(1) + "\n";
}

}  // namespace host
