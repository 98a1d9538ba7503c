// The session the host entries work on: current only inside a scope, the
// scopes nested, and a scope or a session that ends out of its turn caught.
#include "session/HostSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using host::CurrentSession;
using host::HostSession;

std::unique_ptr<HostSession> Session()
{
    return std::make_unique<HostSession>(host::Plan(), host::Faults(), std::vector<host::SessionEntry>());
}

TEST(CurrentSession, IsTheInnermostScopesAndTheOneBeforeAfterIt)
{
    auto a = Session();
    auto b = Session();
    EXPECT_EQ(HostSession::Current(), nullptr) << "a session made is not current by itself";
    {
        CurrentSession outer(*a);
        EXPECT_EQ(HostSession::Current(), a.get());
        {
            CurrentSession inner(*b);
            EXPECT_EQ(HostSession::Current(), b.get());
        }
        EXPECT_EQ(HostSession::Current(), a.get());
    }
    EXPECT_EQ(HostSession::Current(), nullptr);
    b.reset();
    a.reset();
    EXPECT_EQ(HostSession::Current(), nullptr);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Ending out of turn would leave the entries a session that is gone: the
// host stops there, saying so. (Not under Wine, whose processes a death test
// would start again and again.)
TEST(CurrentSessionDeathTest, AScopeThatEndsBeforeALaterOneStopsTheHost)
{
    EXPECT_DEATH(
        {
            auto a = Session();
            auto b = Session();
            auto outer = std::make_unique<CurrentSession>(*a);
            auto inner = std::make_unique<CurrentSession>(*b);
            outer.reset();
        },
        "a current session's scope ended before a later one's");
}

TEST(CurrentSessionDeathTest, ASessionThatEndsWhileCurrentStopsTheHost)
{
    EXPECT_DEATH(
        {
            auto a = Session();
            CurrentSession scope(*a);
            a.reset();
        },
        "a session ended while it was current");
}
#endif

}  // namespace
