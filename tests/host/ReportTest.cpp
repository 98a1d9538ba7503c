// What a run leaves behind: the result file's moves, inputs, lines and alerts,
// the plan pictures, and the pictures' file names.
#include "report/PlanPicture.h"
#include "report/Report.h"
#include "report/ResultFile.h"
#include "util/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

namespace {

using host::Box;
using nlohmann::json;

host::Element Element(const std::string& id, Int32 typeID, Box box)
{
    host::Element element;
    element.id = id;
    element.typeID = typeID;
    element.box = box;
    return element;
}

host::RunOutcome AlignRun()
{
    host::RunOutcome record;
    record.scenarioName = "align";
    record.planBefore = {Element("t1", API_TextID, {10, 20, 14, 26}), Element("w1", API_WallID, {0, 0, 4, 2})};
    record.selectionBefore = {"t1"};
    record.planAfter = {Element("t1", API_TextID, {11, 20, 15, 26}), Element("w1", API_WallID, {0, 0, 4, 2})};
    record.selectionAfter = {"t1"};
    record.undo = {{"To Uppercase", {host::ElementChange::OfText(1, std::string("a"), std::string("A"))}},
                   {"Align Vertical", {host::ElementChange::OfPlace(1, Box{10, 20, 14, 26}, Box{11, 20, 15, 26})}}};
    host::InputRequest point;
    point.prompt = "Enter First Point on the align line.";
    point.step = 3;
    host::InputRequest line;
    line.kind = host::InputRequest::Kind::Line;
    line.prompt = "Complete align line.";
    line.lineStart = {1, 3, 0};
    line.step = 4;
    record.inputs = {point, line};
    record.lines = {{{1, 3, 0}, {4, 9, 0}, 4}};
    dg::Alert alert;
    alert.message = "Points are too close together";
    alert.buttons = {"Ok"};
    alert.answer = 1;
    record.alerts = {alert};
    return record;
}

TEST(Report, ResultHoldsMovesInputsLinesAndAlerts)
{
    const json result = json::parse(host::ResultJson(AlignRun()));

    // The whole object is compared, so a box key written as null would fail here. Inputs differ: a
    // point's missing lineStart is expected as an explicit null.
    EXPECT_EQ(result["undo"][0]["changes"][0], json({{"id", "t1"}, {"before", "a"}, {"after", "A"}}));
    EXPECT_EQ(result["undo"][1]["changes"][0],
              json({{"id", "t1"}, {"boxBefore", {10, 20, 14, 26}}, {"boxAfter", {11, 20, 15, 26}}}));
    EXPECT_EQ(result["inputs"],
              json::parse(R"([{"kind": "point", "prompt": "Enter First Point on the align line.", "lineStart": null,
                               "step": 3},
                              {"kind": "line", "prompt": "Complete align line.", "lineStart": [1, 3, 0], "step": 4}])"));
    EXPECT_EQ(result["lines"], json::parse(R"([{"from": [1, 3, 0], "to": [4, 9, 0], "step": 4}])"));
    EXPECT_EQ(result["alerts"],
              json::parse(R"([{"message": "Points are too close together", "buttons": ["Ok"], "answer": 1}])"));
}

// The result file is written as it goes, but it must read as the JSON
// library would lay the same values out -- keys in order, indentation,
// escapes, numbers, and bytes that are not UTF-8 replaced -- with each
// element, element change and call on one line of its own.
TEST(Report, ResultFileIsLaidOutAsTheJsonLibraryLaysItOut)
{
    host::RunOutcome record = AlignRun();
    record.description = "quotes \" and \\, a tab\t";
    record.planBefore[0].text = std::string("caf\xE9 \x01");
    record.planAfter[0].text = std::string("CAF\xE9 \x01");
    host::Element label = Element("l1", API_LabelID, {0.1, -2.5, 1e21, 3});
    label.text = "Exit";
    label.labelKind = API_LabelKind_Text;
    label.unterminated = true;
    record.planBefore.push_back(label);
    record.planAfter.push_back(label);
    // Values off their defaults are written; at their defaults, left out.
    host::Element arrow = Element("a1", API_LabelID, {0, 0, 1, 1});
    arrow.text = "N";
    arrow.labelKind = FourCC("ARRW");
    arrow.testField = 7;
    arrow.editable = false;
    arrow.refusedWrites = 2;
    record.planAfter.push_back(arrow);
    host::Element written2 = Element("t2", API_TextID, {0, 0, 1, 1});
    written2.writeBacks = 3;
    record.planAfter.push_back(written2);
    record.calls = {{143, false, 0, 1, 2}, {152, true, (GSErr)0x81060001, 0, 3}, {70, false, 0, 3, 4}};
    record.callCounts = {{143, 1}, {152, 1}, {70, 1}};
    record.expectations = {{"/steps/1/expect/texts", 1, false, "t1 has \"a\""}, {"/expectAtEnd/leaks", 0, true, ""}};
    record.lifecycle = {{"DescribeAddOn", 1}, {"ReleaseAddOn", std::nullopt}};

    const std::string written = host::ResultJson(record);
    const json parsed = json::parse(written);
    // Before the first of those lines, exactly the library's layout.
    const std::string library = parsed.dump(2, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(written.substr(0, written.find("\"callLog\"")), library.substr(0, library.find("\"callLog\"")));
    const std::string lines[] = {
        "\n    {\"element\": \"t1\", \"entry\": 143, \"result\": \"NoError\", \"step\": 2},\n",
        "\n    {\"entry\": 152, \"faulted\": true, \"result\": \"APIERR_GENERAL\", \"step\": 3},\n",
        "\n      {\"box\": [11.0, 20.0, 15.0, 26.0], \"id\": \"t1\", \"text\": \"CAF\xEF\xBF\xBD \\u0001\", \"type\": "
        "\"text\"},\n",
        "\n      {\"box\": [0.1, -2.5, 1e+21, 3.0], \"id\": \"l1\", \"text\": \"Exit\", \"type\": \"label\", "
        "\"unterminated\": true},\n",
        "\n      {\"box\": [0.0, 0.0, 1.0, 1.0], \"editable\": false, \"id\": \"a1\", \"labelKind\": \"ARRW\", "
        "\"refusedWrites\": 2, \"testField\": 7, \"text\": \"N\", \"type\": \"label\"},\n",
        "\n      {\"box\": [0.0, 0.0, 1.0, 1.0], \"id\": \"t2\", \"text\": null, \"type\": \"text\", \"writeBacks\": 3}\n",
        "\n        {\"after\": \"A\", \"before\": \"a\", \"id\": \"t1\"}\n",
        "\n        {\"boxAfter\": [11.0, 20.0, 15.0, 26.0], \"boxBefore\": [10.0, 20.0, 14.0, 26.0], \"id\": \"t1\"}\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(written.find(line), std::string::npos) << line;

    EXPECT_EQ(parsed["planAfter"]["elements"][0]["text"], "CAF\xEF\xBF\xBD \x01");
    EXPECT_EQ(parsed["callLog"][0]["element"], "t1");  // by plan index
    EXPECT_FALSE(parsed["callLog"][1].contains("element"));
    EXPECT_EQ(parsed["callLog"][1]["faulted"], true);
    EXPECT_EQ(parsed["callLog"][2]["element"], "l1");
    EXPECT_EQ(parsed["calls"], json({{"143", 1}, {"152", 1}, {"70", 1}}));
}

// The numbers of every match of pattern's first four groups.
std::vector<std::array<double, 4>> Matches(const std::string& svg, const std::string& pattern)
{
    std::vector<std::array<double, 4>> found;
    // The iterator keeps a pointer to the regex, so it has to be a named object that outlives the
    // loop. The pattern needs four groups that match numbers, since std::stod throws on empty
    // text.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return found;
}

// Numbers of a plan's kind are written without the library's search for
// the shortest digits, in exactly the library's form.
TEST(Report, ShortNumbersAreWrittenAsTheJsonLibraryWritesThem)
{
    std::mt19937_64 random(24);
    std::vector<double> values = {1073741823.9375, 1073741824.0, 1073741825.0, 0.0625, 1e-300, 5e-324, 0.1,
                                  1e15, 123456789012345.0, 0.0001, 0.00001, 16.0 / 3};
    for (int k = -70000; k <= 70000; ++k)
        values.push_back(k / 16.0);
    for (int i = 0; i < 200000; ++i) {
        const int shift = (int)(random() % 30);
        values.push_back((double)(random() % (1ull << (shift + 4))) / 16.0);
        values.push_back(-(double)(random() % (1ull << 34)) / (double)(1ull << (random() % 5)));
    }
    int shortOnes = 0;
    for (double value : values) {
        char library[64], ours[64];
        const std::string expected(library, nlohmann::detail::to_chars(library, library + sizeof library, value));
        const char* end = host::JsonWriter::ShortNumber(ours, value);
        if (end == nullptr)
            continue;
        ++shortOnes;
        ASSERT_EQ(std::string(static_cast<const char*>(ours), end), expected) << value;
    }
    EXPECT_GT(shortOnes, 300000);
}

TEST(Report, PlanPictureShowsSelectionLinesAcrossThePictureAndMoves)
{
    const host::RunOutcome record = AlignRun();
    host::PlanView view{"after", record.planAfter, record.selectionAfter, record.lines, host::MovesOf(record.undo, record.planAfter), {}};
    ASSERT_EQ(view.moves.size(), 1u) << "text changes are no moves";
    const std::string svg = host::PlanSvg(view);

    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex(R"re(<svg [^>]*width="([0-9.]+)" height="([0-9.]+)")re")));
    const double width = std::stod(size[1]), height = std::stod(size[2]);

    EXPECT_NE(svg.find("<g id=\"t1\" class=\"text selected\">"), std::string::npos);
    EXPECT_NE(svg.find("<g id=\"w1\" class=\"wall\">"), std::string::npos);

    // The line through (1, 3) and (4, 9) runs from the picture's top edge to its bottom edge.
    const auto across = Matches(svg, R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" stroke="#d02020")re");
    ASSERT_EQ(across.size(), 1u);
    const auto& [x1, y1, x2, y2] = across[0];
    EXPECT_NEAR(std::min(y1, y2), 0, 0.01);
    EXPECT_NEAR(std::max(y1, y2), height, 0.01);
    for (double x : {x1, x2}) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, width);
    }
    EXPECT_EQ(std::regex_search(svg, std::regex("<circle [^>]*stroke=\"#d02020\"")), true);

    // The move: the old box faint, an arrow from its centre to the new box's centre.
    EXPECT_NE(svg.find("class=\"moved-from\" data-element=\"t1\""), std::string::npos);
    const auto arrows =
        Matches(svg, R"re(class="move" data-element="t1" x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_GT(arrows[0][2], arrows[0][0]) << "moved right";
    EXPECT_DOUBLE_EQ(arrows[0][1], arrows[0][3]) << "and not up or down";

    const std::string before = host::PlanSvg({"before", record.planBefore, {}, {}, {}, {}});
    EXPECT_EQ(before.find("selected"), std::string::npos);
    EXPECT_EQ(before.find("<line"), std::string::npos);
}

// A line the module refused is drawn grey, dashed finer and labelled; a move's
// arrow ends where it meets its element's new box, not at its centre; the
// legend names only the colours shown, beside a scale bar.
TEST(Report, RefusedLinesArrowsToTheEdgeAndTheLegend)
{
    host::RunOutcome record = AlignRun();
    record.lines.push_back({{0, 0, 0}, {0.00001, 0, 0}, 5, true});
    host::PlanView view{"after", record.planAfter, record.selectionAfter, record.lines, host::MovesOf(record.undo, record.planAfter), {}};
    // A move from far left, so that its arrow crosses the new box's left edge.
    view.moves[0].before = Box{-20, 20, -16, 26};
    const std::string svg = host::PlanSvg(view);
    const host::PlanFrame frame = host::PlanFrameOf(view);

    EXPECT_NE(svg.find("<g class=\"align-line refused\">"), std::string::npos);
    EXPECT_EQ(Matches(svg, R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" stroke="#909090" stroke-width="1.5" stroke-dasharray="4 4")re").size(), 1u);
    EXPECT_NE(svg.find(">refused</text>"), std::string::npos);

    const auto arrows =
        Matches(svg, R"re(class="move" data-element="t1" x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_NEAR(arrows[0][2], frame.X(11), 0.01) << "the arrow ends at the new box's left edge";

    for (const char* shown : {"scale-bar", ">text box<", ">element box<", ">selected<", ">align line<", ">refused line<", ">move<"})
        EXPECT_NE(svg.find(shown), std::string::npos) << shown;
    EXPECT_EQ(svg.find(">hatch, solid<"), std::string::npos) << "no hatch is shown";
}

// A drawing's texts are held in its code page and shown as UTF-8, a byte
// the page has no character for as \xNN, never U+FFFD; a scenario's own
// texts as they are.
TEST(Report, TextsAreShownAsUtf8FromThePlansCodePage)
{
    host::RunOutcome record;
    host::Element text = Element("t1", API_TextID, {0, 0, 1, 1});
    text.text = std::string("OBLIQUE 15\xB0 \x81");
    record.planBefore = record.planAfter = {text};
    record.undo = {{"To Uppercase", {host::ElementChange::OfText(1, std::string("caf\xE9"), std::string("CAF\xC9"))}}};
    record.codePage = *host::CodePage::Named("ANSI_1252");
    json result = json::parse(host::ResultJson(record));
    EXPECT_EQ(result["planAfter"]["elements"][0]["text"], "OBLIQUE 15\u00b0 \\x81");
    EXPECT_EQ(result["undo"][0]["changes"][0]["before"], "caf\u00e9");
    EXPECT_EQ(result["undo"][0]["changes"][0]["after"], "CAF\u00c9");
    const std::string svg = host::PlanSvg({"after", record.planAfter, {}, {}, {}, record.codePage});
    EXPECT_NE(svg.find("OBLIQUE 15\u00b0 \\x81"), std::string::npos) << svg;

    // The same bytes in code page 866 are other characters.
    record.codePage = *host::CodePage::Named("DOS866");
    result = json::parse(host::ResultJson(record));
    EXPECT_EQ(result["planAfter"]["elements"][0]["text"], "OBLIQUE 15\u2591 \u0411");

    // A scenario's own plan: UTF-8 as given.
    record.codePage = host::CodePage();
    record.planAfter[0].text = "15\u00b0";
    result = json::parse(host::ResultJson(record));
    EXPECT_EQ(result["planAfter"]["elements"][0]["text"], "15\u00b0");
}

TEST(Report, PicturesAreWrittenUnderPlainNamesOnly)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("zarik-report-test-" + std::to_string(std::random_device()()));
    fs::remove_all(root);

    host::RunOutcome record = AlignRun();
    record.pictures = {{"step-7-palette.png", std::string("\x89PNG\0x", 6)}};
    host::WriteResults(record, (root / "good").string());
    {
        // Closed before the folder is removed: Windows keeps an open file locked.
        std::ifstream png(root / "good" / "step-7-palette.png", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(png), {}), std::string("\x89PNG\0x", 6));
    }
    for (const char* name : {"result.json", "plan-before.svg", "plan-after.svg"})
        EXPECT_TRUE(fs::exists(root / "good" / name)) << name;

    for (const std::string name : {"../escape.png", "sub/x.png", "sub\\x.png", "c:x.png", "", "..", "result.json"}) {
        record.pictures = {{"fine.png", "x"}, {name, "x"}};
        EXPECT_THROW(host::WriteResults(record, (root / "bad").string()), std::runtime_error) << name;
        EXPECT_FALSE(fs::exists(root / "bad")) << "nothing written for " << name;
    }
    record.pictures = {{"twice.png", "x"}, {"twice.png", "y"}};
    EXPECT_THROW(host::WriteResults(record, (root / "bad").string()), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "escape.png"));
    fs::remove_all(root);
}

}  // namespace
