/*
 * Exercises the handle ledger: allocation, listing, tagging, release, misuse reports and failures
 * made on request. Handles come from bmManager.AllocateHandle or gsroot::NewHandle, and the gsroot
 * look-ups then show what the ledger holds. The ledger is shared by the whole process, so tests
 * compare live counts with one taken at their start instead of with zero. Problems gather in the
 * fixture's log, and Take hands them over and empties it, so a test can check one step at a time.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Writes an address as the problem texts do, padded to at least eight digits: 0x1234 becomes
// 0x00001234. The results are compared with whole messages, so the two formats must stay the same.
std::string HexOf(const void* address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", (unsigned long)(uintptr_t)address);
    return text;
}

}  // namespace

using Handles = ProblemLog;

TEST_F(Handles, AllocateGivesAZeroFilledBlockOfTheAskedSize)
{
    const size_t before = gsroot::LiveHandleCount();
    // Size 0 is included because it must still give a real handle with a non-null block, not a
    // failure.
    for (GSSize size : {0, 1, 13, 4096}) {
        GSHandle handle = bmManager.AllocateHandle(size, 0, 0);
        ASSERT_NE(handle, nullptr) << size;
        ASSERT_NE(*handle, nullptr) << size;
        EXPECT_EQ(bmManager.HandleSize(handle), size);
        EXPECT_TRUE(std::all_of(*handle, *handle + size, [](char c) { return c == 0; })) << size;
        std::memset(*handle, 0x5A, (size_t)size);   // the whole block is writable
        EXPECT_EQ(gsroot::LiveHandleCount(), before + 1);
        bmManager.FreeHandle(&handle);
        EXPECT_EQ(gsroot::LiveHandleCount(), before);
    }
    // A null handle has size 0 and is not misuse, as the empty log on the next line confirms.
    EXPECT_EQ(bmManager.HandleSize(nullptr), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Handles, LedgerListsLiveHandlesInAllocationOrderWithTags)
{
    const size_t before = gsroot::LiveHandleCount();
    GSHandle a = bmManager.AllocateHandle(4, 0, 0);
    GSHandle b = bmManager.AllocateHandle(8, 0, 0);
    const char bytes[] = "copy";
    // sizeof counts the terminating NUL, so the block holds 5 bytes.
    GSHandle c = gsroot::NewHandle(bytes, sizeof bytes, "text");
    gsroot::TagHandle(b, "selection");
    // The address of the variable b is no handle, though the cast makes it look like one. The call
    // must neither change a tag nor log a problem, which the last check of the test covers.
    gsroot::TagHandle(reinterpret_cast<GSHandle>(&b), "ignored");   // not a handle: no effect
    ASSERT_EQ(std::memcmp(*c, bytes, sizeof bytes), 0);

    // Releasing the oldest of the three moves b to position before and c to the one after it;
    // handles that were live earlier stay in front.
    bmManager.FreeHandle(&a);
    std::vector<gsroot::HandleInfo> live = gsroot::LiveHandles();
    ASSERT_EQ(live.size(), before + 2);
    const gsroot::HandleInfo& first = live[before];
    const gsroot::HandleInfo& second = live[before + 1];
    EXPECT_EQ(first.handle, b);
    EXPECT_EQ(first.size, 8);
    EXPECT_EQ(first.tag, "selection");
    EXPECT_EQ(second.handle, c);
    EXPECT_EQ(second.size, (GSSize)sizeof bytes);
    EXPECT_EQ(second.tag, "text");
    // Both ways of making a handle draw on one serial counter, so b and c, made one after the
    // other, have neighbouring numbers.
    EXPECT_EQ(second.serial, first.serial + 1);
    // The variable a still holds its old value after the release, so this looks up a stale handle
    // and must find nothing.
    EXPECT_FALSE(gsroot::FindHandle(a).has_value());
    ASSERT_TRUE(gsroot::FindHandle(b).has_value());
    EXPECT_EQ(gsroot::FindHandle(b)->serial, first.serial);

    bmManager.FreeHandle(&c);
    bmManager.FreeHandle(&b);
    EXPECT_EQ(gsroot::LiveHandleCount(), before);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Handles, FreeTellsTheObserverFirstAndLeavesTheVariableAlone)
{
    GSHandle first = bmManager.AllocateHandle(3, 0, 0);
    GSHandle second = gsroot::NewHandle("ab", 2, "pair");
    std::vector<gsroot::HandleInfo> seen;
    std::vector<bool> liveWhenSeen;
    {
        gsroot::HostHooks hooks;
        // Problems are passed on to the fixture's log while these hooks are in place, so the Take
        // at the end still sees misuse from inside the scope.
        hooks.problem = [this](const std::string& problem) { problems.push_back(problem); };
        hooks.freed = [&](const gsroot::HandleInfo& released) {
            seen.push_back(released);
            // Looks the handle up during the callback: it must still be in the ledger when the
            // observer is told.
            liveWhenSeen.push_back(gsroot::FindHandle(released.handle).has_value());
        };
        // The hooks refer to local variables, so the scope has to end before those do. The inner
        // braces also end the observing before the results are read.
        gsroot::HookScope observing(std::move(hooks));

        GSHandle variable = second;
        bmManager.FreeHandle(&variable);
        EXPECT_EQ(variable, second);   // the caller's variable keeps its value
        bmManager.FreeHandle(&first);
        GSHandle none = nullptr;
        bmManager.FreeHandle(&none);   // a null handle is allowed and tells nobody
    }

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].handle, second);
    EXPECT_EQ(seen[0].tag, "pair");
    EXPECT_EQ(seen[0].size, 2);
    EXPECT_EQ(seen[1].handle, first);
    // The handles were released in the opposite order to their allocation. The serial therefore
    // follows allocation, while the order of the calls follows release.
    EXPECT_LT(seen[1].serial, seen[0].serial);
    EXPECT_EQ(liveWhenSeen, (std::vector<bool>{true, true}));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Handles, MisuseIsReportedAndSurvived)
{
    const size_t before = gsroot::LiveHandleCount();
    GSHandle freed = bmManager.AllocateHandle(16, 0, 0);
    bmManager.FreeHandle(&freed);
    // A pointer variable of the test's own: its address can be read without harm but was never
    // given out as a handle. It also lets the test see whether anything was stored through it.
    char* notASlot = nullptr;
    GSHandle stranger = &notASlot;

    struct Case {
        const char*              what;
        std::function<void()>    misuse;
        std::string              problem;
    };
    // The expected texts are built here, before any misuse runs. That works because releasing
    // leaves the value of freed unchanged, so the address in the text is the one the call later
    // receives.
    const std::vector<Case> cases = {
        {"double free", [&] { bmManager.FreeHandle(&freed); },
         "FreeHandle: handle " + HexOf(freed) + " was already released"},
        {"free of a non-handle", [&] { bmManager.FreeHandle(&stranger); },
         "FreeHandle: " + HexOf(stranger) + " is not a handle"},
        {"size of a freed handle", [&] { EXPECT_EQ(bmManager.HandleSize(freed), 0); },
         "HandleSize: handle " + HexOf(freed) + " was already released"},
        {"size of a non-handle", [&] { EXPECT_EQ(bmManager.HandleSize(stranger), 0); },
         "HandleSize: " + HexOf(stranger) + " is not a handle"},
        {"negative size", [&] { EXPECT_EQ(bmManager.AllocateHandle(-5, 0, 0), nullptr); },
         "AllocateHandle: negative size -5"},
        {"no variable", [&] { bmManager.FreeHandle(nullptr); },
         "FreeHandle: no variable holding a handle was given"},
    };
    for (const Case& c : cases) {
        c.misuse();
        // Exactly one problem per misuse: Take empties the log, so nothing carries over from one
        // case to the next.
        EXPECT_EQ(Take(), std::vector<std::string>{c.problem}) << c.what;
    }
    EXPECT_EQ(notASlot, nullptr);   // never written through
    EXPECT_EQ(gsroot::LiveHandleCount(), before);
}

TEST_F(Handles, AReleasedHandleIsNeverGivenOutAgain)
{
    // If a slot were reused, freeing a stale copy of the old handle would
    // silently release someone else's block.
    std::set<GSHandle> released;
    // Allocating and releasing one size in turn is the pattern in which an ordinary allocator
    // would soon hand back the same address.
    for (int i = 0; i < 200; ++i) {
        GSHandle handle = bmManager.AllocateHandle(24, 0, 0);
        ASSERT_EQ(released.count(handle), 0u) << "slot reused after " << i << " releases";
        released.insert(handle);
        bmManager.FreeHandle(&handle);
    }
    // The set is ordered by address, so this is the lowest slot, not necessarily the first
    // released. Any of them would do.
    GSHandle stale = *released.begin();
    bmManager.FreeHandle(&stale);
    ASSERT_EQ(Take().size(), 1u);
}

TEST_F(Handles, EveryReleasedHandleIsKnownAsSuchHoweverManyThereWere)
{
    // Slots come from blocks of thousands: releases are told apart from
    // strangers in every block, at their edges, and between slots.
    std::vector<GSHandle> handles;
    // All are kept live until the loop ends, so the slots have to spread over several blocks.
    for (int i = 0; i < 10000; ++i)
        handles.push_back(bmManager.AllocateHandle(8, 0, 0));
    // One byte into slot 5000: inside a block, but not at the start of a slot. The next line takes
    // the slot after the last one given out, which no release can have touched.
    GSHandle between = reinterpret_cast<GSHandle>(reinterpret_cast<char*>(handles[5000]) + 1);
    GSHandle notYetGiven = handles.back() + 1;
    // The loop variable is a copy, and the vector keeps the old values for the stale releases
    // below.
    for (GSHandle handle : handles)
        bmManager.FreeHandle(&handle);
    ASSERT_TRUE(Take().empty());
    // The indices lie on both sides of 4096 and 8192, and at the first and last handle, where an
    // error of one in a range test would show.
    for (size_t i : {0, 1, 4095, 4096, 4097, 8191, 8192, 9999}) {
        GSHandle stale = handles[i];
        bmManager.FreeHandle(&stale);
        EXPECT_EQ(Take(), std::vector<std::string>{"FreeHandle: handle " + HexOf(stale) + " was already released"})
            << "handle " << i;
    }
    for (GSHandle stranger : {between, notYetGiven}) {
        EXPECT_EQ(bmManager.HandleSize(stranger), 0);
        EXPECT_EQ(Take(), std::vector<std::string>{"HandleSize: " + HexOf(stranger) + " is not a handle"});
    }
}

TEST_F(Handles, FailAllocationsFailsOnlyTheNextAllocateCalls)
{
    const size_t before = gsroot::LiveHandleCount();
    gsroot::FailAllocations(2);
    // Made while two failures are waiting. If NewHandle used one up, only one of the next two
    // AllocateHandle calls would fail.
    GSHandle copied = gsroot::NewHandle("ab", 2, "copy");   // not an AllocateHandle call
    EXPECT_NE(copied, nullptr);
    EXPECT_EQ(bmManager.AllocateHandle(16, 0, 0), nullptr);
    EXPECT_EQ(bmManager.AllocateHandle(16, 0, 0), nullptr);
    GSHandle third = bmManager.AllocateHandle(16, 0, 0);
    EXPECT_NE(third, nullptr);
    bmManager.FreeHandle(&third);
    bmManager.FreeHandle(&copied);

    // The second call replaces the first: asking for zero failures cancels the five still waiting.
    gsroot::FailAllocations(5);
    gsroot::FailAllocations(0);
    GSHandle again = bmManager.AllocateHandle(4, 0, 0);
    EXPECT_NE(again, nullptr);
    bmManager.FreeHandle(&again);

    EXPECT_EQ(gsroot::LiveHandleCount(), before);
    EXPECT_TRUE(Take().empty());   // a chosen failure is no misuse
}

TEST_F(Handles, FailAllocationsAfterLetsTheFirstCallsThrough)
{
    // The first number is how many calls pass, the second how many then fail: calls 1 and 2
    // succeed, 3 fails, 4 succeeds again.
    gsroot::FailAllocationsAfter(2, 1);   // only the third call fails
    std::vector<GSHandle> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(bmManager.AllocateHandle(8, 0, 0));
    EXPECT_NE(got[0], nullptr);
    EXPECT_NE(got[1], nullptr);
    EXPECT_EQ(got[2], nullptr);
    EXPECT_NE(got[3], nullptr);
    // One of the four is null, and releasing it is allowed, so the log stays empty.
    for (GSHandle& handle : got)
        bmManager.FreeHandle(&handle);
    EXPECT_TRUE(Take().empty());
}
