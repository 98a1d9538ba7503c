// The case conversion and the release of a fetched memo. The command itself
// is exercised through the emulated host by the scenarios.
#include "GSRootControl.h"
#include "textcase/TextCase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

TEST(CaseConversion, ChangesOnlyTheLettersOfTheCLocale)
{
    struct Case {
        std::string text, upper, lower;
    };
    // Bytes from 0x80 up keep their value in both directions, so \xE9 stays as it is while the T
    // between two \xC9 bytes becomes t.
    const Case cases[] = {
        {"Room 12b, Level 2", "ROOM 12B, LEVEL 2", "room 12b, level 2"},
        {"", "", ""},
        {"ALREADY", "ALREADY", "already"},
        {"tab\tline\nend", "TAB\tLINE\nEND", "tab\tline\nend"},
        {"caf\xE9 \xC9T\xC9 \x80\xFF", "CAF\xE9 \xC9T\xC9 \x80\xFF", "caf\xE9 \xC9t\xC9 \x80\xFF"},
    };
    for (const Case& c : cases) {
        std::string upper = c.text, lower = c.text;
        // For the empty text, &upper[0] points at the terminator, so there is nothing to change.
        ToUpperInPlace(&upper[0]);
        ToLowerInPlace(&lower[0]);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
}

TEST(CaseConversion, StopsAtTheLimitWhenThereIsNoTerminator)
{
    // There is no terminator here, so only the limit can end the conversion; e and f would show a
    // step too far.
    char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    ToUpperInPlace(block, 4);
    EXPECT_EQ(std::string(block, 6), "ABCDef");

    char early[] = "ab\0cd";
    // The limit reaches past the terminator. Conversion ends at whichever comes first, so c and d
    // stay lower case.
    ToUpperInPlace(early, 5);
    EXPECT_EQ(std::string(early, 5), std::string("AB\0cd", 5));
}

namespace {

// The tag is both the content and the label that the freed hook reports, so each release can be
// told by name.
GSHandle Tagged(const std::string& tag)
{
    return gsroot::NewHandle(tag.data(), tag.size(), tag);
}

}  // namespace

TEST(DisposeElementMemo, ReleasesInOrderNestedOwnedOnlyAndClearsTheRecord)
{
    const size_t liveBefore = gsroot::LiveHandleCount();
    std::vector<std::string> released;
    gsroot::HostHooks hooks;
    hooks.freed = [&](const gsroot::HandleInfo& info) { released.push_back(info.tag); };
    gsroot::HookScope observing(std::move(hooks));

    API_ElementMemo memo;
    std::memset(&memo, 0, sizeof memo);
    // Views the start of the record as 18 handles in a row, named by byte offset at four bytes
    // each. Index 4, offset 16, is left for params, set below; its "nested list" therefore stands
    // between field 12 and field 20 in the expected order.
    GSHandle* fields = reinterpret_cast<GSHandle*>(&memo);
    for (int i = 0; i < 18; ++i) {
        if (i != 4)
            fields[i] = Tagged("field " + std::to_string(i * 4));
    }
    std::memset(memo.otherData, 0x77, sizeof memo.otherData);

    // Three records, then the start of a fourth (up to and with its
    // arrayValue) that is not whole: the count is the block's size over the
    // record's, so it is never read, however it looks.
    std::vector<API_AddParType> records(4);
    std::memset(records.data(), 0, records.size() * sizeof records[0]);
    records[3].typeMod = API_AddParOwnsArray;
    GSHandle pastTheList = Tagged("past the list");
    records[3].arrayValue = pastTheList;
    records[0].typeMod = API_AddParOwnsArray;
    records[0].arrayValue = Tagged("record 0");
    records[1].typeMod = 0;
    GSHandle notOwned = Tagged("not owned by record 1");
    records[1].arrayValue = notOwned;
    records[2].typeMod = API_AddParOwnsArray;
    records[2].arrayValue = Tagged("record 2");
    memo.params = gsroot::NewHandle(records.data(), 3 * sizeof records[0] + offsetof(API_AddParType, arrayValue) +
                                                        sizeof(GSHandle),
                                    "nested list");

    DisposeElementMemo(&memo);

    // Owned arrays go before the list, since their handles are read from it. Record 1 is absent
    // because its typeMod lacks the ownership flag.
    const std::vector<std::string> expected = {
        "field 0",  "field 4",  "field 8",  "field 12", "record 0", "record 2", "nested list",
        "field 20", "field 24", "field 28", "field 32", "field 36", "field 40", "field 44",
        "field 48", "field 52", "field 56", "field 60", "field 64", "field 68"};
    EXPECT_EQ(released, expected);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(&memo);
    for (size_t i = 0; i < sizeof memo; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    // Asserted first, so that a handle already released is not freed twice. The test frees both
    // itself to bring the live count back to its start.
    ASSERT_TRUE(gsroot::FindHandle(notOwned).has_value());
    bmManager.FreeHandle(&notOwned);
    ASSERT_TRUE(gsroot::FindHandle(pastTheList).has_value());
    bmManager.FreeHandle(&pastTheList);
    EXPECT_EQ(gsroot::LiveHandleCount(), liveBefore);
}

TEST(DisposeElementMemo, AcceptsAMemoWithOnlySomeHandles)
{
    const size_t liveBefore = gsroot::LiveHandleCount();
    std::vector<std::string> problems;
    gsroot::HostHooks hooks;
    hooks.problem = [&](const std::string& problem) { problems.push_back(problem); };
    gsroot::HookScope listening(std::move(hooks));

    API_ElementMemo memo;
    // The zeroed fields are null handles, params among them; they must be passed over without
    // GSRoot reporting a problem.
    std::memset(&memo, 0, sizeof memo);
    memo.textContent = Tagged("text");
    DisposeElementMemo(&memo);

    EXPECT_EQ(gsroot::LiveHandleCount(), liveBefore);
    EXPECT_TRUE(problems.empty());
}
