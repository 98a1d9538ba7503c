// How messages quote texts from outside the host: short ones whole, long
// ones by a piece and their length.
#include "util/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, QuotedExcerptKeepsShortTextsWholeAndCutsLongOnes)
{
    // The pair a64 and a64 + "z" pins the NameSize boundary: 64 bytes are shown whole, while 65
    // are cut to the first 40, so a cut text shows less than the longest whole one.
    const std::string a64(64, 'a');
    const std::string a40(40, 'a');
    const std::string mega(1 << 20, 'a');
    // 38 letters and an ellipsis whose three bytes straddle byte 40.
    const std::string split = std::string(38, 'b') + "\xE2\x80\xA6" + std::string(30, 'c');
    const struct {
        const char* name;
        std::string text;
        host::ExcerptSize size;
        // Counted from 0, while the message counts from 1: 1000 reads "from byte 1001". It has no
        // effect on a text short enough to be shown whole.
        size_t from;
        // The piece is measured in raw bytes, before escaping: the ellipsis and 30 letters are 33
        // bytes and stay uncut, though they print as 42 characters. The dots stand inside the
        // quotes, on the side where text was left out; the length is that of the whole text.
        std::string quoted;
    } cases[] = {
        {"short, escapes as Quoted", "Align\xE2\x80\xA6\n\"x\"", host::NameSize, 0, "\"Align\\xE2\\x80\\xA6\\n\\\"x\\\"\""},
        {"empty", "", host::NameSize, 0, "\"\""},
        {"at the limit, whole", a64, host::NameSize, 0, "\"" + a64 + "\""},
        {"a byte over, cut", a64 + "z", host::NameSize, 0, "\"" + a40 + "...\" (65 bytes)"},
        {"a megabyte", mega, host::NameSize, 0, "\"" + a40 + "...\" (1048576 bytes)"},
        {"from inside", mega, host::NameSize, 1000, "\"..." + a40 + "...\" (1048576 bytes, from byte 1001)"},
        {"from near the end", std::string(70, 'a') + "xyz", host::NameSize, 60,
         "\"...aaaaaaaaaaxyz\" (73 bytes, from byte 61)"},
        {"a short text ignores from", "abc", host::NameSize, 2, "\"abc\""},
        {"no UTF-8 sequence split", split, host::NameSize, 0, "\"" + std::string(38, 'b') + "...\" (71 bytes)"},
        {"a start inside a sequence backs up to it", split, host::NameSize, 40,
         "\"...\\xE2\\x80\\xA6" + std::string(30, 'c') + "\" (71 bytes, from byte 39)"},
        {"sentences are longer", std::string(200, 's'), host::SentenceSize, 0, "\"" + std::string(200, 's') + "\""},
        {"a long sentence", std::string(201, 's'), host::SentenceSize, 0,
         "\"" + std::string(160, 's') + "...\" (201 bytes)"},
    };
    // For the split text, whose ellipsis holds bytes 38 to 40 counted from 0, a cut due at 40
    // moves back to 38, and so does a start at 40, reported as byte 39.
    for (const auto& c : cases)
        EXPECT_EQ(host::QuotedExcerpt(c.text, c.size, c.from), c.quoted) << c.name;
}

TEST(Text, QuotedDifferenceShowsWhereLongTextsDiffer)
{
    const std::string head(1000, 'a');
    const struct {
        const char* name;
        std::string actual, expected;
        std::string shownActual, shownExpected;
    } cases[] = {
        {"short texts whole", "ROOM", "Room", "\"ROOM\"", "\"Room\""},
        {"an early difference from the start", "xy" + head, "xz" + head,
         "\"xy" + std::string(38, 'a') + "...\" (1002 bytes)", "\"xz" + std::string(38, 'a') + "...\" (1002 bytes)"},
        {"a late difference with a little before it", head + "ROOM" + head, head + "room" + head,
         "\"..." + std::string(10, 'a') + "ROOM" + std::string(26, 'a') + "...\" (2004 bytes, from byte 991)",
         "\"..." + std::string(10, 'a') + "room" + std::string(26, 'a') + "...\" (2004 bytes, from byte 991)"},
        {"a short one beside a long one stays whole", "abc", "abc" + head, "\"abc\"",
         "\"" + std::string("abc") + std::string(37, 'a') + "...\" (1003 bytes)"},
    };
    for (const auto& c : cases) {
        // Both excerpts start at the same place, 10 bytes before the first difference or at 0 if
        // that is nearer. With the difference at 1000 they start at 990, shown as byte 991, and 10
        // + 4 + 26 bytes fill the 40.
        const auto [actual, expected] = host::QuotedDifference(c.actual, c.expected);
        EXPECT_EQ(actual, c.shownActual) << c.name;
        EXPECT_EQ(expected, c.shownExpected) << c.name;
    }
    EXPECT_EQ(host::FirstDifference("abc", "abd"), 2u);
    // When one text is a prefix of the other, the result is the shorter length; for equal texts it
    // is their common length, so it may not be a valid index.
    EXPECT_EQ(host::FirstDifference("ab", "abc"), 2u);
    EXPECT_EQ(host::FirstDifference("abc", "abc"), 3u);
}

TEST(Text, NameTextQuotesOnlyNamesThatNeedIt)
{
    const struct {
        std::string name;
        // A space, a quote or a non-ASCII byte brings the quotes, a leading digit does not. Plain
        // letters are quoted too once they pass 64 bytes, since the name is then cut.
        std::string shown;
    } cases[] = {
        {"t1", "t1"},
        {"1F", "1F"},
        {"room 1", "\"room 1\""},
        {"a\"b", "\"a\\\"b\""},
        {"l\xC3\xA9", "\"l\\xC3\\xA9\""},
        {std::string(65, 'i'), "\"" + std::string(40, 'i') + "...\" (65 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::NameText(c.name), c.shown) << c.name;
}

}  // namespace
