// The lifecycle entries of a module that has not been handed the host table:
// they change nothing and say so.
#include "shell/Lifecycle.h"
#include "shell/ModuleState.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BeforeTable, EntriesRefuseAndChangeNothing)
{
    API_EnvirParams envir;
    std::memset(&envir, 0, sizeof envir);
    API_EnvirParams untouched = envir;
    EXPECT_EQ(DescribeAddOn(&envir), 0);
    EXPECT_EQ(std::memcmp(&envir, &untouched, sizeof envir), 0);

    alignPaletteId = 3;
    EXPECT_EQ(RegisterInterface(), APIERR_GENERAL);
    EXPECT_EQ(alignPaletteId, 3);

    EXPECT_EQ(Initialize(0x4242), APIERR_GENERAL);
    EXPECT_EQ(hostToken, 0);

    hostToken = 5;
    EXPECT_EQ(ReleaseAddOn(), APIERR_GENERAL);
    EXPECT_EQ(hostToken, 5);
    EXPECT_FALSE(hostTableReceived);
}
