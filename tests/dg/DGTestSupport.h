// What the DG tests share: the fixture module made the current resource
// module, a callback whose behaviour each test sets, and records of what DG
// and GSRoot reported.
#ifndef ZARIK_DG_TEST_SUPPORT_H
#define ZARIK_DG_TEST_SUPPORT_H

#include "DGControl.h"
#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Resource ids of the fixture module (tests/dg/fixture.rc).
constexpr Int32 kPalette        = 100;   // 60x40, radio groups 1 and 2, button 5, item 6 out of sight
constexpr Int32 kAbout          = 101;   // 80x80, small picture 2 on large picture 1, button 3
constexpr Int32 kBadCount       = 110;
constexpr Int32 kBadTooltips    = 112;
constexpr Int32 kMissingIcon    = 113;
constexpr Int32 kRedIcon        = 200;   // 12x12, 4 bits
constexpr Int32 kGreenIcon      = 201;   // 12x12, 8 bits
constexpr Int32 kBlueIcon       = 202;   // 80x60
constexpr Int32 kYellowIcon     = 203;   // 10x10
constexpr Int32 kGrayIcon       = 204;   // 12x12

// The callback every test dialog gets: it answers what Handler answers (0
// when none is set).
using Handler = std::function<Int16(Int16 message, Int16 dialogId, Int16 item, Int32 userData)>;
Int16 ACAPI_CALL TestCallback(Int16 message, Int16 dialogId, Int16 item, Int32 userData, Int32 msgData);

// The instance of the fixture module, loaded once.
GSResModule FixtureModule();


class DGTest : public ::testing::Test {
public:
    static Handler handler;   // what TestCallback does in this test

protected:
    void SetUp() override;
    void TearDown() override;

    // DG's hooks for the test: the fixture's problem and notice sinks, to
    // which a test adds its drivers; Drive installs them for the rest of the
    // test (or until the next Drive), in place of the ones before.
    dg::HostHooks Hooks();
    void          Drive(dg::HostHooks hooks);

    // The problems / notices reported so far, emptied.
    std::vector<std::string> TakeProblems();
    std::vector<std::string> TakeNotices();

    // "message:item" for each callback call since the last ClearEventLog.
    static std::vector<std::string> Calls();

    GSResModule    fixture = InvalidResModule;
    GSResModule    previous = InvalidResModule;
    std::vector<std::string> problems, notices;
    std::optional<gsroot::HookScope> gsrootHooks;
    std::optional<dg::HookScope>     dgHooks;
};

// A substring check that shows the whole text when it fails.
#define EXPECT_HAS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << "in: " << (text)

#endif
