/*
 * Checks how an expected trace is compared with an actual one, and how a trace is collected.
 * Comparison is byte for byte, except that the date and time in a build banner need only have the
 * right form; when two traces differ, a separate call describes the first differing line.
 * Collection is checked by appending the same bytes to a capture and to a plain string: windows,
 * size and whole must agree, first in memory and then on disk.
 */
#include "util/Trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char banner2003[] = "zarik accessories Add-On, built on Feb 10 2003, at 15:41:27\n";

struct TraceCase {
    const char* name;
    std::string expected;
    std::string actual;
    bool        matches;
};

TEST(Trace, BannerDateAndTimeMatchByFormOnly)
{
    // The two dates may differ, but each side has to fit the form: the day fills two columns, so
    // "Dec  1" passes and "Dec 1" does not, and hour 23 passes where 24 fails. A placeholder in
    // the expected text is no wildcard.
    const TraceCase cases[] = {
        {"same bytes", "a\nb\n", "a\nb\n", true},
        {"other build date and time", std::string(banner2003) + "x\n",
         "zarik accessories Add-On, built on Dec  1 2026, at 01:02:03\nx\n", true},
        {"banner after text without a newline", std::string("tail") + banner2003,
         "tailzarik accessories Add-On, built on Jan 31 1999, at 23:59:59\n", true},
        {"day not space-padded", banner2003, "zarik accessories Add-On, built on Dec 1 2026, at 01:02:03\n", false},
        {"no month name", banner2003, "zarik accessories Add-On, built on 12 01 2026, at 01:02:03\n", false},
        {"hour 24", banner2003, "zarik accessories Add-On, built on Feb 10 2003, at 24:00:00\n", false},
        {"expected side not of the form", "zarik accessories Add-On, built on <date>, at <time>\n", banner2003, false},
        {"banner text differs", banner2003, "Zarik accessories Add-On, built on Feb 10 2003, at 15:41:27\n", false},
        {"other text differs", "ROOM\n", "Room\n", false},
        {"last newline missing", "a\nb\n", "a\nb", false},
        {"a line more", "a\n", "a\nb\n", false},
        {"a line less", "a\nb\n", "a\n", false},
        {"both empty", "", "", true},
    };
    for (const TraceCase& c : cases)
        EXPECT_EQ(host::TraceMatches(c.expected, c.actual), c.matches) << c.name;
}

TEST(Trace, DifferenceNamesTheLineAndShowsEscapes)
{
    std::string difference = host::TraceDifference("a\nAPI_TextID \"X\"\n", "a\nAPI_TextID \"x\"\t\n");
    EXPECT_NE(difference.find("line 2"), std::string::npos) << difference;
    // The message itself contains the backslashes: quotes, tabs and newlines are shown as escapes,
    // so a stray tab at a line's end can be seen.
    EXPECT_NE(difference.find("expected: \"API_TextID \\\"X\\\"\\n\""), std::string::npos) << difference;
    EXPECT_NE(difference.find("actual:   \"API_TextID \\\"x\\\"\\t\\n\""), std::string::npos) << difference;

    std::string shorter = host::TraceDifference("a\nb\n", "a\n");
    EXPECT_NE(shorter.find("actual:   (end of trace)"), std::string::npos) << shorter;
    EXPECT_EQ(host::TraceDifference("a\n", "a\n"), "");
}

// A long line is shown from a little before its first difference, not whole.
TEST(Trace, DifferenceOfLongLinesShowsWhereTheyDiffer)
{
    const std::string pad(300, '.');
    const std::string difference =
        host::TraceDifference("a\n" + pad + "ROOM 12B" + pad + "\n", "a\n" + pad + "Room 12B" + pad + "\n");
    // The first difference is the O after 300 dots and an R, offset 301 in the line. The excerpt
    // starts 40 bytes earlier (39 dots and the R), at offset 261, which the message counts from
    // one as 262. It is 160 bytes long: 39 + 8 + 113.
    const std::string before(39, '.'), after(113, '.');
    EXPECT_EQ(difference, "trace differs at line 2\n"
                          "      expected: \"..." + before + "ROOM 12B" + after + "...\" (609 bytes, from byte 262)\n"
                          "      actual:   \"..." + before + "Room 12B" + after + "...\" (609 bytes, from byte 262)");
}

// What arrived since an offset, as the journal takes each expect's window.
std::string TakeSince(const host::TraceCapture& capture, size_t& offset)
{
    // Read first, then move the offset to the end; the other way round the window would be empty.
    std::string window = capture.From(offset);
    offset = capture.Size();
    return window;
}

TEST(Trace, CaptureHandsOutWhatCameSinceAnOffsetAndEchoesEveryByte)
{
    std::string echoed;
    // The callback refers to echoed, which is therefore declared first and outlives the capture.
    host::TraceCapture capture([&](const std::string& bytes) { echoed += bytes; });
    size_t offset = 0;
    capture.Append("ab", 2);
    capture.Append("c\0d", 3);
    // The length is given because the text holds a zero byte; without it the string would end at
    // "abc".
    EXPECT_EQ(TakeSince(capture, offset), std::string("abc\0d", 5));
    capture.Append("e", 1);
    EXPECT_EQ(TakeSince(capture, offset), "e");
    EXPECT_EQ(TakeSince(capture, offset), "");
    EXPECT_EQ(capture.All(), std::string("abc\0de", 6));
    EXPECT_EQ(echoed, capture.All());
}

// A long trace is kept in pieces: windows and the whole must come out as
// they went in, whatever pieces they span.
TEST(Trace, CaptureKeepsWindowsWholeAcrossItsPieces)
{
    host::TraceCapture capture;
    size_t offset = 0;
    std::string expected, window;
    std::vector<std::string> windows;
    for (size_t i = 0; expected.size() < 3 * host::TraceCapture::PieceSize; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(i % 997, 'x') + "\n";
        capture.Append(line.data(), line.size());
        expected += line;
        window += line;
        if (i % 1500 == 0) {  // windows a few lines long and windows longer than a piece
            windows.push_back(TakeSince(capture, offset));
            EXPECT_EQ(windows.back(), window);
            window.clear();
        }
    }
    EXPECT_EQ(capture.Size(), expected.size());
    EXPECT_EQ(TakeSince(capture, offset), window);
    EXPECT_EQ(capture.All(), expected);
    // TakeAll also empties the capture and offsets count from zero again, so the offset kept above
    // is stale from here on.
    EXPECT_EQ(capture.TakeAll(), expected);
    EXPECT_EQ(capture.All(), "");
    capture.Append("a", 1);
    EXPECT_EQ(capture.From(0), "a");
}

// A capture kept on disk reads back what it holds wherever a window starts,
// between writes (the file's reading and writing take turns), keeps what
// arrived before it went to disk, writes itself whole and leaves no file.
TEST(Trace, CaptureOnDiskHandsOutWhatItWouldInMemory)
{
    // A name of its own: other builds' tests may run beside this one.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zarik-trace-test-" + std::to_string(std::random_device()()) + "-" +
                                                  std::to_string(std::random_device()()) + ".txt");
    {
        host::TraceCapture capture;
        capture.Append("before\n", 7);
        ASSERT_TRUE(capture.KeepOnDisk(file));
        EXPECT_TRUE(capture.OnDisk());
        EXPECT_TRUE(capture.TakePieces().empty()) << "a capture on disk keeps what it holds";
        size_t offset = 0;
        // The window starts with the text appended before the move to disk, so the first one
        // taken, at i = 0, is "before\nline 0\n".
        std::string expected = "before\n", window = expected;
        for (size_t i = 0; i < 5000; ++i) {
            const std::string line = "line " + std::to_string(i) + std::string(i % 331, 'x') + "\n";
            capture.Append(line.data(), line.size());
            expected += line;
            window += line;
            if (i % 700 == 0) {
                EXPECT_EQ(TakeSince(capture, offset), window);
                window.clear();
            }
        }
        EXPECT_EQ(capture.Size(), expected.size());
        EXPECT_EQ(TakeSince(capture, offset), window);
        EXPECT_EQ(capture.Between(7, 13), "line 0");
        EXPECT_EQ(capture.All(), expected);
        std::ostringstream written;
        capture.WriteTo(written);
        EXPECT_EQ(written.str(), expected);
        EXPECT_EQ(capture.TakeAll(), expected);
        capture.Append("a", 1);
        EXPECT_EQ(capture.From(0), "a");
        // Emptying the capture does not remove its file; that waits for the end of this block,
        // where the capture is destroyed.
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "the capture's file goes with it";
}

}  // namespace
