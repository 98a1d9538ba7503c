// The texts of a drawing, as the host holds them and as they are written
// back: code page 1252 and UTF-8, MTEXT's formatting, '?' for characters
// the code page lacks.
#include "scenario/dxf/DxfText.h"

#include <gtest/gtest.h>

namespace host::dxf {
namespace {

struct DecodeCase {
    const char* raw;
    bool        mtext, utf8;
    const char* host;
    int         unmapped;
};

TEST(DxfText, DecodesToTheHostsCodePage)
{
    const DecodeCase cases[] = {
        {"Room 12b", false, true, "Room 12b", 0},
        {"caf\xC3\xA9", false, true, "caf\xE9", 0},                 // UTF-8
        {"caf\xE9", false, false, "caf\xE9", 0},                     // code page 1252
        {"\xE2\x82\xAC 5", false, true, "\x80 5", 0},                // the euro sign is in 1252
        {"Stair \xE2\x86\x92 roof", false, true, "Stair ? roof", 1},  // an arrow is not
        {"\\U+03A9 ohm", false, false, "? ohm", 1},
        {"\\U+00e9t\xC3\xA9", false, true, "\xE9t\xE9", 0},
        {"45%%d %%p0.5 %%c20 %%%", false, true, "45\xB0 \xB1" "0.5 \xD8" "20 %", 0},
        {"%%uunder%%u", false, true, "under", 0},
        {"{\\fArial|b1;Office} 0\\PArea\\P\\C1;net", true, true, "Office 0\nArea\nnet", 0},
        {"a\\~b \\\\ \\{x\\}", true, true, "a\xA0" "b \\ {x}", 0},
        {"\\H2.5x;\\LBig\\l \\S1^2;", true, true, "Big 1/2", 0},
        {"\\Q15;slant\\W0.8;", true, true, "slant", 0},
    };
    for (const DecodeCase& c : cases) {
        const TextValue value = DecodeText(c.raw, c.mtext, c.utf8);
        EXPECT_EQ(value.host, c.host) << c.raw;
        EXPECT_EQ(value.unmapped, c.unmapped) << c.raw;
    }
}

struct EncodeCase {
    const char* raw;
    bool        mtext, utf8;
    const char* changed;  // the host's text after the change
    const char* written;
};

TEST(DxfText, WritesBackKeepingWhatDidNotChange)
{
    const EncodeCase cases[] = {
        // A case change keeps every code and every character it left alone.
        {"{\\fArial|b1;Office} 0\\PArea 36 m\xC2\xB2\\P\\C1;net", true, true, "OFFICE 0\nAREA 36 M\xB2\nNET",
         "{\\fArial|b1;OFFICE} 0\\PAREA 36 M\xC2\xB2\\P\\C1;NET"},
        {"Stair \xE2\x86\x92 roof", false, true, "STAIR ? ROOF", "STAIR \xE2\x86\x92 ROOF"},
        {"\\U+03a9 ohm", false, false, "? OHM", "\\U+03a9 OHM"},
        {"caf\xE9", false, false, "CAF\xC9", "CAF\xC9"},
        {"caf\xC3\xA9", false, true, "CAF\xC9", "CAF\xC3\x89"},
        // A '?' the module wrote itself stays a '?'.
        {"a\xE2\x86\x92" "b", false, true, "?xb", "?xb"},
        // A change of length keeps the common start and end, codes with them.
        {"{\\C1;Room} 12", true, true, "Room 12b", "{\\C1;Room} 12b"},
        {"\\LRoom\\l 12", true, true, "Hall 12", "\\LHall\\l 12"},
        {"x \xE2\x86\x92 y", false, true, "x ? long y", "x \xE2\x86\x92 long y"},
        // New line ends, braces and backslashes are escaped in an MTEXT.
        {"a", true, true, "a\n{b}\\", "a\\P\\{b\\}\\\\"},
    };
    for (const EncodeCase& c : cases) {
        const TextValue value = DecodeText(c.raw, c.mtext, c.utf8);
        EXPECT_EQ(EncodeText(value, c.changed, c.mtext, c.utf8), c.written) << c.raw;
    }
}

TEST(DxfText, UnchangedTextIsWrittenAsItWas)
{
    for (const char* raw : {"{\\fArial|b1;Office}\\P\\U+2192 x", "\\Sa^b;", "50%%d", "\\P\\P"}) {
        const TextValue value = DecodeText(raw, true, true);
        EXPECT_EQ(EncodeText(value, value.host, true, true), raw);
    }
}

}  // namespace
}  // namespace host::dxf
