// The drawing reader: the group grammar as other readers accept it and
// what it refuses, the numbers of values, and the write-back of changes
// that the host itself reads again as they were made.
#include "HostRecords.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfWriteBack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace host::dxf {
namespace {

TEST(DxfGroups, ReadsTheFormsOtherWritersUse)
{
    struct Case {
        std::string bytes;
        size_t      groups;
        int         firstCode;
    };
    const std::string longValue(100000, 'x');
    const Case cases[] = {
        {"  0\nEOF\n", 1, 0},
        {"0\r\nEOF\r\n", 1, 0},                            // CR LF
        {"\xEF\xBB\xBF" "0\nEOF", 1, 0},                    // a byte order mark; no line end at the end
        {" 999 \ncomment\n\t0\t\nEOF\n", 2, 999},           // comments, spaces and tabs around codes
        {"0\nEOF\nwhat follows\0\x1a", 1, 0},              // nothing is read after 0 EOF
        {"  1\n" + longValue + "\n  0\nEOF\n", 2, 1},     // a line of any length
        {"  1\n\n  0\n EOF \n", 2, 1},                      // an empty value
    };
    for (const Case& c : cases) {
        const std::vector<Group> groups = ReadGroups(c.bytes);
        ASSERT_EQ(groups.size(), c.groups) << c.bytes.substr(0, 40);
        EXPECT_EQ(groups.front().code, c.firstCode) << c.bytes.substr(0, 40);
    }
    const std::string bytes = "  1\n" + longValue + "\n  0\nEOF\n";
    EXPECT_EQ(GroupValue(bytes, ReadGroups(bytes)[0]), longValue);
}

TEST(DxfGroups, RefusesNamingTheLine)
{
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "line 1: empty, not a DXF drawing"},
        {"AutoCAD Binary DXF\r\n\x1a", "line 1: a binary DXF file"},
        {"x\ny\n0\nEOF\n", "line 1: not a group code"},
        {"1072\ny\n0\nEOF\n", "line 1: not a group code"},
        {"-1\ny\n0\nEOF\n", "line 1: not a group code"},
        {"0\nSECTION\n1 2\nx\n0\nEOF\n", "line 3: not a group code"},
        {"0\nSECTION\n  1", "line 3: the file ends after a group code, without its value"},
        {"0\nSECTION\n  1\n", "line 3: the file ends after a group code, without its value"},
        {"0\nSECTION\n", "line 2: the file ends without 0 EOF"},
        {std::string("1\0\nx\n0\nEOF\n", 12), "line 1: a NUL byte, which no DXF group holds"},
        {std::string("\0junk\nx\n0\nEOF\n", 15), "line 1: a NUL byte, which no DXF group holds"},
        {std::string("1\nab\0cd\n0\nEOF\n", 14), "line 2: a NUL byte, which no DXF group holds"},
    };
    for (const Case& c : cases) {
        try {
            ReadGroups(c.bytes);
            ADD_FAILURE() << "read: " << c.bytes;
        } catch (const DxfError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.message << " | " << error.what();
        }
    }
}

TEST(DxfGroups, ReadsNumbersWhole)
{
    const std::pair<const char*, double> reals[] = {
        {"1", 1}, {" -2.5 ", -2.5}, {"1e3", 1000}, {"1.5E+02", 150}, {".5", 0.5}, {"5.", 5}, {"+7", 7},
        {"1e-400", 0}, {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const auto& [text, value] : reals) {
        ASSERT_TRUE(RealValue(text)) << text;
        EXPECT_EQ(*RealValue(text), value) << text;
    }
    for (const char* none : {"nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999", "12,5", "0x10", "", " ",
                             "1e", "e5", ".", "1.2.3", "- 1", "1 2", "nan(1)"})
        EXPECT_FALSE(RealValue(none)) << none;
    const std::pair<const char*, int> wholes[] = {{"12", 12}, {"-3", -3}, {" 7 ", 7}, {"+4", 4},
                                                  {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : wholes) {
        ASSERT_TRUE(WholeValue(text)) << text;
        EXPECT_EQ(*WholeValue(text), value) << text;
    }
    for (const char* none : {"1.5", "", "2147483648", "-2147483649", "99999999999999999999", "x", "1e3"})
        EXPECT_FALSE(WholeValue(none)) << none;
}

std::string Entities(const std::string& entities, const char* version = "AC1015")
{
    return std::string("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + version +
           "\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + entities +
           "  0\nENDSEC\n  0\nEOF\n";
}

// The drawing with the first element's text changed to changed, written
// back and read again: that element's text as the host reads it then.
std::string TextAfter(const std::string& bytes, const std::string& changed)
{
    const std::shared_ptr<PlanDrawing> plan = PlanOfDrawing(ReadDrawingBytes(bytes, "test.dxf"));
    std::vector<Element> before = plan->elements;
    for (size_t k = 0; k < before.size(); ++k)
        before[k].index = (Int32)k + 1;
    std::vector<Element> after = before;
    after[0].text = changed;
    const std::string written = WrittenBack(*plan, before, after);
    const std::shared_ptr<PlanDrawing> again = PlanOfDrawing(ReadDrawingBytes(written, "plan-after.dxf"));
    return again->elements.at(0).text.value_or("(none)");
}

TEST(DxfWriteBack, ChangedTextsReadBackAsTheyWereMade)
{
    const std::string euros(300, '\x80');  // bytes UTF-8 would take for a character's continuation
    const std::string mtext = "  0\nMTEXT\n  5\n2A\n  8\n0\n 10\n0\n 20\n0\n 40\n2.5\n";
    struct Case {
        std::string value;    // the MTEXT's value, in one 1 group
        std::string changed;  // the host's text after the change
    };
    const Case cases[] = {
        // Written anew in chunks of 250 bytes: no chunk is cut short for the
        // 0x80 bytes of a code page 1252 drawing (once a hang), nor loses a
        // CR it ends in.
        {"abc" + euros, "ABC" + euros + "d"},
        {std::string(249, 'a') + "\r" + std::string(20, 'b'), std::string(249, 'a') + "\r" + std::string(21, 'b')},
        // A backslash held as a character does not make a code of the
        // letter a case change writes after it ("\t" is no code, "\T" is).
        {"m\\text \\height", "M\\TEXT \\HEIGHT"},
        // In a stack every character stands for itself.
        {"\\Sa\\b^c;", "A\\B/C"},
        // Nor does a backslash make a code of the characters a longer text
        // writes after what followed it.
        {"\\U+00", "\\U+0041"},
        // Nor a percent sign held as a character ("%%d" is a degree sign).
        {"50%", "50%%d"},
        {"%", "%%%c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextAfter(Entities(mtext + "  1\n" + c.value + "\n"), c.changed), c.changed) << c.value;
    // A TEXT's percent signs that are no code stay none ("%%000" would be a NUL).
    const std::string text = "  0\nTEXT\n  5\n2A\n 10\n0\n 20\n0\n  1\n";
    const Case texts[] = {{"ab%%0", "ab%%000"}, {"50%", "50%%d"}, {"%%x", "%%X"}};
    for (const Case& c : texts)
        EXPECT_EQ(TextAfter(Entities(text + c.value + "\n"), c.changed), c.changed) << c.value;
}

TEST(DxfWriteBack, AnMTextWrittenAnewMovesNoGroupPastAnother)
{
    // A lone 10 between a chunk and the last group is no point; were the
    // chunk and the last group taken out, it would stand before the 20.
    const std::string bytes = Entities("  0\nMTEXT\n  5\n2A\n 10\n0\n 20\n0\n  3\nabc\n 10\nlone\n  1\ndef\n 20\n5\n");
    EXPECT_EQ(TextAfter(bytes, "abcdefg " + std::string(300, 'x')), "abcdefg " + std::string(300, 'x'));
}

TEST(DxfWriteBack, ARunThatChangesNothingWritesTheBytesItRead)
{
    const std::string bytes = "999\r\nmade by hand\r\n" +
                              Entities("  0\r\nTEXT\r\n  5\r\n2A\r\n 10\r\n1\r\n 20\r\n2\r\n  1\r\nnote  \r\n") +
                              "\r\n\x1a";
    const std::shared_ptr<PlanDrawing> plan = PlanOfDrawing(ReadDrawingBytes(bytes, "test.dxf"));
    EXPECT_EQ(WrittenBack(*plan, plan->elements, plan->elements), bytes);
}

TEST(DxfPlan, HoldsACharacterThatDecodesToANulAsAQuestionMark)
{
    // The add-on would get the text cut at the NUL, and hand back the part:
    // it gets '?', and the drawing gets the character back as it was.
    const std::string bytes = Entities("  0\nTEXT\n  5\n2A\n 10\n0\n 20\n0\n  1\nab%%000cd\n");
    const std::shared_ptr<PlanDrawing> plan = PlanOfDrawing(ReadDrawingBytes(bytes, "test.dxf"));
    ASSERT_EQ(plan->elements.size(), 1u);
    EXPECT_EQ(plan->elements[0].text, "ab?cd");
    std::vector<Element> after = plan->elements;
    after[0].text = "AB?CD";
    EXPECT_NE(WrittenBack(*plan, plan->elements, after).find("\nAB%%000CD\n"), std::string::npos);
}

TEST(DxfPlan, NoBoxIsEverNonFinite)
{
    // A TEXT justified without its second alignment point is placed by its
    // first; a huge height cannot be placed: kept, of no type, at 0, 0.
    const std::string bytes = Entities(
        "  0\nTEXT\n  5\n2A\n 10\n15\n 20\n15\n 40\n2.5\n 72\n1\n  1\nCentre\n"
        "  0\nTEXT\n  5\n2B\n 10\n0\n 20\n0\n 40\n1e308\n  1\ntall\n");
    const std::shared_ptr<PlanDrawing> plan = PlanOfDrawing(ReadDrawingBytes(bytes, "test.dxf"));
    ASSERT_EQ(plan->elements.size(), 2u);
    EXPECT_EQ(plan->elements[0].box.xMin, 10.5);
    EXPECT_EQ(plan->elements[0].box.xMax, 19.5);
    EXPECT_EQ(plan->elements[1].typeID, API_ZombieElemID);
    EXPECT_FALSE(plan->elements[1].editable);
    for (const Element& element : plan->elements)
        EXPECT_TRUE(IsFinite(element.box)) << element.id;
}

}  // namespace
}  // namespace host::dxf
