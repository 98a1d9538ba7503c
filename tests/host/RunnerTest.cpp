// Whole runs of the real module inside the test program.
#include "Runner.h"

#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

host::Scenario Uppercase()
{
    return host::ParseScenario(R"({
        "plan": [{"id": "t1", "type": "text", "text": "Room"}],
        "selection": ["t1"],
        "steps": [{"menu": "To Uppercase"}, {"expect": {"texts": {"t1": "ROOM"}}}]})",
                               "uppercase");
}

TEST(Runner, AHandleLeftLiveIsALeakWithItsTag)
{
    GSHandle leaked = gsroot::NewHandle("x", 1, "deliberately leaked");
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunRecord record = host::Runner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    bmManager.FreeHandle(&leaked);

    ASSERT_EQ(record.leaks.size(), 1u) << summary.str();
    EXPECT_EQ(record.leaks[0].tag, "deliberately leaked");
    EXPECT_EQ(record.FailedCount(), 1) << summary.str();
    EXPECT_NE(summary.str().find("deliberately leaked"), std::string::npos) << summary.str();
    EXPECT_NE(summary.str().find("1 of "), std::string::npos) << summary.str();
}

TEST(Runner, ACleanRunHoldsAndLeavesNothing)
{
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunRecord record = host::Runner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    EXPECT_EQ(record.FailedCount(), 0) << summary.str();
    EXPECT_TRUE(record.leaks.empty());
    EXPECT_TRUE(record.problems.empty());
    EXPECT_EQ(gsroot::LiveHandleCount(), 0u);
    EXPECT_EQ(*record.planAfter[0].text, "ROOM");
    EXPECT_EQ(*record.planBefore[0].text, "Room");
}

TEST(Runner, ANonModuleIsRefused)
{
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    EXPECT_THROW(host::Runner(scenario, "/nonexistent.apx", summary, trace).Run(), host::BadModule);
}

}  // namespace
