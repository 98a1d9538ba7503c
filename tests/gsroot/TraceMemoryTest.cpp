#include "TestSupport.h"

#include <cstring>

namespace {

class Trace : public ::testing::Test {
protected:
    void SetUp() override
    {
        gsroot::SetTraceSink([this](const char* bytes, size_t count) {
            trace.append(bytes, count);
            ++writes;
        });
    }
    void TearDown() override { gsroot::SetTraceSink(nullptr); }

    std::string trace;
    int         writes = 0;
};

}  // namespace

TEST_F(Trace, DebugPrintPassesTheFormattedBytesAndAddsNoNewline)
{
    db02Manager.DebugPrint("Zarik: %s %d", "value", -7);
    db02Manager.DebugPrint("%c%%", 'x');
    db02Manager.DebugPrint("\n");
    EXPECT_EQ(trace, "Zarik: value -7x%\n");
    EXPECT_EQ(writes, 3);

    trace.clear();
    const std::string line(100000, 'q');
    db02Manager.DebugPrint("[%s]", line.c_str());
    EXPECT_EQ(trace, "[" + line + "]");

    gsroot::SetTraceSink(nullptr);   // no sink: the trace is dropped
    db02Manager.DebugPrint("dropped %d", 1);
}

TEST(ClearMemory, ClearsExactlyTheCountGiven)
{
    struct Case {
        GSSize      count;
        const char* after;
    };
    for (const Case& c : {Case{0, "abcdefgh"}, Case{-3, "abcdefgh"}, Case{5, "\0\0\0\0\0fgh"}, Case{8, "\0\0\0\0\0\0\0\0"}}) {
        char bytes[9] = "abcdefgh";
        bnManager.ClearMemory(bytes, c.count, 0);
        EXPECT_EQ(std::memcmp(bytes, c.after, 8), 0) << "count " << c.count;
    }
}
