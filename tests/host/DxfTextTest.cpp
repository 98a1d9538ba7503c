// The texts of a drawing, as the host holds them and as they are written
// back: the drawing's code page or UTF-8, caret notation, MTEXT's
// formatting as ezdxf reads it, '?' for characters the host's code page
// lacks; and values no writer means, which must never break the reading
// or the writing back.
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfText.h"

#include <gtest/gtest.h>

#include <string>

namespace host::dxf {
namespace {

// Kinds and codings of the tables below.
constexpr bool Text = false, MText = true;

TextCoding Coding(const char* page, bool utf8)
{
    TextCoding coding;
    coding.utf8 = utf8;
    coding.page = *CodePage::Named(page);
    return coding;
}

// What a case change makes of a host text: its 26 letters, and nothing else.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}
std::string Repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

struct DecodeCase {
    const char* raw;
    bool        mtext;
    const char* page;
    bool        utf8;
    const char* host;
    int         unmapped;
};

TEST(DxfText, DecodesToTheHostsCodePage)
{
    const DecodeCase cases[] = {
        {"Room 12b", Text, "ANSI_1252", true, "Room 12b", 0},
        {"caf\xC3\xA9", Text, "ANSI_1252", true, "caf\xE9", 0},               // UTF-8
        {"caf\xE9", Text, "ANSI_1252", false, "caf\xE9", 0},                  // code page 1252
        {"\xE2\x82\xAC 5", Text, "ANSI_1252", true, "\x80 5", 0},             // the euro sign is in 1252
        {"Stair \xE2\x86\x92 roof", Text, "ANSI_1252", true, "Stair ? roof", 1},  // an arrow is not
        {"\\U+03A9 ohm", Text, "ANSI_1252", false, "? ohm", 1},
        {"\\U+00e9t\xC3\xA9", Text, "ANSI_1252", true, "\xE9t\xE9", 0},
        {"45%%d %%p0.5 %%c20 %%%", Text, "ANSI_1252", true, "45\xB0 \xB1" "0.5 \xD8" "20 %", 0},
        {"%%uunder%%u %%065", Text, "ANSI_1252", true, "under A", 0},
        // Other code pages: the drawing's bytes are the host's; a character
        // from UTF-8 or \U+ becomes the page's byte.
        {"\xCA\xEE\xEC\xED\xE0\xF2\xE0 5", Text, "ANSI_1251", false, "\xCA\xEE\xEC\xED\xE0\xF2\xE0 5", 0},
        {"\x8A\xAE\xAC\xAD\xA0\xE2\xA0", Text, "DOS866", false, "\x8A\xAE\xAC\xAD\xA0\xE2\xA0", 0},
        {"\xD0\x9A\xD0\xBE 5", Text, "ANSI_1251", true, "\xCA\xEE 5", 0},     // UTF-8 held in 1251
        {"\\U+041A %%d", Text, "DOS866", false, "\x8A \xF8", 0},              // the degree sign is 0xF8 in 866
        {"\\U+041A", Text, "ANSI_1252", false, "?", 1},
        {"\x81\x8D", Text, "ANSI_1252", false, "\x81\x8D", 0},                // bytes 1252 leaves undefined pass
        {"\\M+1829F x", Text, "ANSI_1252", false, "? x", 1},                  // a multibyte character: held
        // Caret notation, as ezdxf's caret_decode: chr((ord(c) - 64) % 126).
        {"abc^adef", Text, "ANSI_1252", false, "abc!def", 0},
        {"a^Jb^Ic^ d^", Text, "ANSI_1252", false, "a\nb\tc^d^", 0},
        {"^@x", Text, "ANSI_1252", false, "?x", 1},                           // NUL: held as '?'
        {"^#^?", Text, "ANSI_1252", false, "a}", 0},
        {"x^\xE9", Text, "ANSI_1252", false, "x+", 0},                        // (0xE9 - 64) % 126
        {"^J\\PA^I", MText, "ANSI_1252", true, "\n\nA\t", 0},
        // MTEXT, as ezdxf's MTextParser reads it.
        {"{\\fArial|b1;Office} 0\\PArea\\P\\C1;net", MText, "ANSI_1252", true, "Office 0\nArea\nnet", 0},
        {"a\\~b \\\\ \\{x\\}", MText, "ANSI_1252", true, "a\xA0" "b \\ {x}", 0},
        {"\\H2.5x;\\LBig\\l \\S1^ 2;", MText, "ANSI_1252", true, "Big 1^2", 0},
        {"\\S1#4;\\Sa/b\\;c;", MText, "ANSI_1252", true, "1#4a/b;c", 0},
        {"\\Q15;slant\\W0.8;", MText, "ANSI_1252", true, "slant", 0},
        // A code without its ';' reads its argument and stops.
        {"abc {\\C1def ghi} jkl", MText, "ANSI_1252", true, "abc def ghi jkl", 0},
        {"\\H2xBig\\W0.5e2wide\\T3:.5x\\Q-10oblique", MText, "ANSI_1252", true, "Bigwideoblique", 0},
        {"\\A1top\\Amid", MText, "ANSI_1252", true, "topid", 0},              // \A takes one character
        {"end\\A", MText, "ANSI_1252", true, "end\\A", 0},                   // none left: no code
        {"\\c255red \\fArial", MText, "ANSI_1252", true, "red ", 0},          // \f runs to its ';' or the end
        {"50%%d \\%%p %%%d", MText, "ANSI_1252", true, "50\xB0 \\%%p %\xB0", 0},
        {"\\Zx\\", MText, "ANSI_1252", true, "\\Zx", 0},                      // no code: both characters
        {"\\U+0041\\U+00B0", MText, "DOS437", false, "A\xF8", 0},
        {"\\\\U+0041", MText, "ANSI_1252", false, "\\A", 0},              // \U+ first: '\' and 'A', no code
        {"\\\\U+0041", Text, "ANSI_1252", false, "\\A", 0},
    };
    for (const DecodeCase& c : cases) {
        const TextValue value = DecodeText(c.raw, c.mtext, Coding(c.page, c.utf8));
        EXPECT_EQ(value.host, c.host) << c.raw << " in " << c.page;
        EXPECT_EQ(value.unmapped, c.unmapped) << c.raw << " in " << c.page;
    }
}

struct EncodeCase {
    const char* raw;
    bool        mtext;
    const char* page;
    bool        utf8;
    const char* changed;  // the host's text after the change
    const char* written;
};

TEST(DxfText, WritesBackKeepingWhatDidNotChange)
{
    const EncodeCase cases[] = {
        // A case change keeps every code and every character it left alone.
        {"{\\fArial|b1;Office} 0\\PArea 36 m\xC2\xB2\\P\\C1;net", MText, "ANSI_1252", true,
         "OFFICE 0\nAREA 36 M\xB2\nNET", "{\\fArial|b1;OFFICE} 0\\PAREA 36 M\xC2\xB2\\P\\C1;NET"},
        {"Stair \xE2\x86\x92 roof", Text, "ANSI_1252", true, "STAIR ? ROOF", "STAIR \xE2\x86\x92 ROOF"},
        {"\\U+03a9 ohm", Text, "ANSI_1252", false, "? OHM", "\\U+03a9 OHM"},
        {"caf\xE9", Text, "ANSI_1252", false, "CAF\xC9", "CAF\xC9"},
        {"caf\xC3\xA9", Text, "ANSI_1252", true, "CAF\xC9", "CAF\xC3\x89"},
        {"\xE9t\xE9 \\U+041A", Text, "ANSI_1251", false, "\xE9T\xE9 \xCA", "\xE9T\xE9 \\U+041A"},
        {"\xD0\xBA x", Text, "ANSI_1251", true, "\xEA X", "\xD0\xBA X"},
        // Caret notation is kept wherever the module left its character.
        {"abc^adef", Text, "ANSI_1252", false, "ABC!DEF", "ABC^aDEF"},
        {"abc^#def", Text, "ANSI_1252", false, "ABCADEF", "ABCADEF"},          // ^# is 'a': made 'A'
        {"x^Iy", MText, "ANSI_1252", true, "X\tY", "X^IY"},
        // A '?' the module wrote itself stays a '?'.
        {"a\xE2\x86\x92" "b", Text, "ANSI_1252", true, "?xb", "?xb"},
        // A change of length keeps the common start and end, codes with them.
        {"{\\C1;Room} 12", MText, "ANSI_1252", true, "Room 12b", "{\\C1;Room} 12b"},
        {"\\LRoom\\l 12", MText, "ANSI_1252", true, "Hall 12", "\\LHall\\l 12"},
        {"x \xE2\x86\x92 y", Text, "ANSI_1252", true, "x ? long y", "x \xE2\x86\x92 long y"},
        // New characters: line ends, braces and backslashes escaped in an
        // MTEXT, control characters and '^' in caret notation.
        {"a", MText, "ANSI_1252", true, "a\n{b}\\^", "a\\P\\{b\\}\\\\^ "},
        {"a", Text, "ANSI_1252", true, "a\n\t^", "a^J^I^ "},
        // A code without its ';' gets one only where a character written
        // anew would join it.
        {"abc {\\C1def ghi} jkl", MText, "ANSI_1252", true, "ABC DEF GHI JKL", "ABC {\\C1DEF GHI} JKL"},
        {"{\\H2Xtra}", MText, "ANSI_1252", true, "xtra", "{\\H2;xtra}"},
        {"\\Zoom", MText, "ANSI_1252", true, "\\ZOOM", "\\ZOOM"},
        {"\\aligned", MText, "ANSI_1252", true, "\\ALIGNED", "\\\\ALIGNED"},  // never "\A", a code
        {"top^", Text, "ANSI_1252", false, "top^x", "top^ x"},
        // Nor may a letter made capital begin a "\U+XXXX" of what follows it.
        {"\\u+00c9 x", Text, "ANSI_1252", false, "\\U+00C9 X", "\\\\U+0055+00C9 X"},
        {"\\m+18140", Text, "ANSI_1252", false, "\\M+18140", "\\\\U+004D+18140"},
        {"\\u+00c9", MText, "ANSI_1252", false, "\\U+00C9", "\\\\\\U+0055+00C9"},
        {"\\A\\u+000e", MText, "ASCII", false, "U+000E", "\\A\\\\U+0055+000E"},
    };
    for (const EncodeCase& c : cases) {
        const TextValue value = DecodeText(c.raw, c.mtext, Coding(c.page, c.utf8));
        const std::string written = EncodeText(value, c.changed);
        EXPECT_EQ(written, c.written) << c.raw << " in " << c.page;
        EXPECT_EQ(DecodeText(written, c.mtext, Coding(c.page, c.utf8)).host, c.changed) << c.raw;
    }
}

TEST(DxfText, UnchangedTextIsWrittenAsItWas)
{
    for (const char* raw : {"{\\fArial|b1;Office}\\P\\U+2192 x", "\\Sa^b;", "50%%d", "\\P\\P", "abc {\\C1def", "^",
                            "\\H2", "\\A", "a\\", "^@^J\\M+1829F"}) {
        for (bool mtext : {Text, MText}) {
            const TextValue value = DecodeText(raw, mtext, Coding("ANSI_1252", true));
            EXPECT_EQ(EncodeText(value, value.host), raw) << raw;
        }
    }
}

TEST(DxfText, PlainValuesKeepNoPieces)
{
    // Most of a large drawing's texts are plain: they cost their host text only.
    const TextValue plain = DecodeText("Text 12", Text, Coding("ANSI_1252", false));
    EXPECT_TRUE(plain.Plain());
    EXPECT_TRUE(plain.raw.empty());
    EXPECT_EQ(EncodeText(plain, "TEXT 12"), "TEXT 12");
    EXPECT_EQ(EncodeText(plain, "Text 12\n"), "Text 12^J");
    EXPECT_FALSE(DecodeText("Text^J", Text, Coding("ANSI_1252", false)).Plain());
    EXPECT_FALSE(DecodeText("caf\xC3\xA9", Text, Coding("ANSI_1252", true)).Plain());
}

TEST(DxfText, ChunksEndBetweenCharacters)
{
    const TextCoding dos866 = Coding("DOS866", false), utf8 = Coding("ANSI_1252", true);
    // Bytes 0x80 to 0xBF are letters in DOS866, continuation bytes only in UTF-8.
    EXPECT_EQ(ChunkEnd(std::string(300, '\xA0'), 0, 250, dos866), 250u);
    EXPECT_EQ(ChunkEnd(std::string(300, '\xA0'), 250, 250, dos866), 300u);
    std::string accents = "x";
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(ChunkEnd(accents, 0, 250, utf8), 249u);
    EXPECT_EQ(ChunkEnd(std::string(249, 'a') + "^Ib", 0, 250, dos866), 249u);  // never between '^' and 'I'
    EXPECT_EQ(ChunkEnd("abc", 0, 250, utf8), 3u);
    EXPECT_EQ(ChunkEnd("^Iab", 0, 1, utf8), 2u);  // one character at least
}

TEST(DxfText, CodePagesOfDrawings)
{
    std::string note;
    EXPECT_EQ(DrawingCoding(false, "", &note).page.Name(), "ANSI_1252");
    EXPECT_EQ(DrawingCoding(false, "ansi_1251", &note).page.Name(), "ANSI_1251");
    EXPECT_EQ(DrawingCoding(false, "DOS866", &note).page.Name(), "DOS866");
    EXPECT_EQ(DrawingCoding(false, "ISO_8859_2", &note).page.Name(), "ISO8859-2");
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(DrawingCoding(true, "ANSI_1253", &note).page.Name(), "ANSI_1253");
    try {
        DrawingCoding(false, "ANSI_932", &note);
        ADD_FAILURE() << "a double-byte page read";
    } catch (const DxfError& error) {
        EXPECT_NE(std::string(error.what()).find("$DWGCODEPAGE \"ANSI_932\" is a double-byte code page"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(DrawingCoding(false, "KLINGON_1", &note), DxfError);
    // A UTF-8 drawing whose page the host has no table of is held in 1252.
    EXPECT_EQ(DrawingCoding(true, "ANSI_936", &note).page.Name(), "ANSI_1252");
    EXPECT_NE(note.find("double-byte"), std::string::npos) << note;
}

// Values no writer means: each decodes, a case change of it both ways
// writes a value that reads back as the change, and no change writes it
// as it was, in every coding.
TEST(DxfText, HostileValues)
{
    const std::string hostile[] = {
        "^", "^^", "^^^", "a^", "\\", "\\\\\\", "\\U+", "\\U+00", "\\U+00E", "\\U+ZZZZ", "\\U+D800x", "\\U+0000",
        "\\M+", "\\M+1", "\\M+12", "\\M+x829F", "{{{{", "}}}}", "{\\H", "\\H", "\\H-", "\\H1e", "\\H1e+", "\\H1:",
        "\\H1.5x", "\\C", "\\C;", "\\A", "\\A;", "\\S", "\\S^", "\\S\\", "\\Sa\\;", "\\fArial", "\\p", "%", "%%",
        "%%%", "%%1", "%%12", "%%999", "%%000", "\\P\\", "^\\U+0041", "^\\", "\\^", "{\\C1\\", "\\U+005C" "P",
        std::string("a\0b", 3), std::string("^\0", 2), "\xFF\xFE\xC3", "\xC3", "\xE2\x82", "\xF4\x90\x80\x80",
        std::string(2000, '^'), std::string(2000, '\\') + "x", std::string(1000, '{') + "a", Repeated("\\u+00c9", 5000),
        Repeated("\\M+18E^%", 3000), Repeated("\\C1", 3000) + "x",
    };
    for (const char* page : {"ANSI_1252", "DOS866", "ANSI_874", "ASCII"})
        for (bool utf8 : {false, true})
            for (bool mtext : {Text, MText})
                for (const std::string& raw : hostile) {
                    const TextCoding coding = Coding(page, utf8);
                    const TextValue value = DecodeText(raw, mtext, coding);
                    EXPECT_EQ(EncodeText(value, value.host), raw) << raw;
                    for (const std::string& changed : {Upper(value.host), Lower(value.host), value.host + "x^\\",
                                                       std::string("?") + value.host, std::string()}) {
                        const std::string written = EncodeText(value, changed);
                        EXPECT_EQ(DecodeText(written, mtext, coding).host, changed) << raw << " -> " << written;
                    }
                }
}

// Every byte, alone and after a caret and a backslash, in every code page.
TEST(DxfText, EveryByteInEveryCodePage)
{
    for (size_t t = 0; t < codepages::tableCount; ++t) {
        const char* page = codepages::tables[t].name;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string one(1, (char)byte);
            for (const std::string& raw : {one, "^" + one, "\\" + one, "%%" + one, "x" + one + "y"})
                for (bool utf8 : {false, true})
                    for (bool mtext : {Text, MText}) {
                        const TextCoding coding = Coding(page, utf8);
                        const TextValue value = DecodeText(raw, mtext, coding);
                        ASSERT_EQ(EncodeText(value, value.host), raw) << page << " " << byte;
                        const std::string written = EncodeText(value, Upper(value.host));
                        ASSERT_EQ(DecodeText(written, mtext, coding).host, Upper(value.host)) << page << " " << byte;
                    }
        }
    }
}

}  // namespace
}  // namespace host::dxf
