/*
 * Checks how fault rules decide the answer to a host call: a rule can be limited to named elements
 * and to the nth call that matches it, and a call that no rule answers gets NoError. Each test
 * fills one host::Faults and then asks AnswerFor in a fixed order, because a rule's count moves on
 * with the calls.
 */
#include "session/Faults.h"

#include "HostErrors.h"

#include <gtest/gtest.h>

namespace {

TEST(Faults, MatchEntryElementsAndTheNthMatchingCall)
{
    host::Faults faults;
    faults.Add({144, APIERR_BADINDEX, {}, 0, 0});             // every call of 144
    faults.Add({152, APIERR_NOTEDITABLE, {"t1", "l2"}, 0, 0});  // 152 about t1 or l2
    faults.Add({143, APIERR_MEMFULL, {"t1"}, 2, 0});            // the 2nd call of 143 about t1
    faults.Add({190, APIERR_GENERAL, {}, 3, 0});                // the 3rd call of 190

    struct Call {
        int         entry;
        std::string element;
        GSErr       answer;
    };
    const Call calls[] = {
        {144, "t1", APIERR_BADINDEX}, {144, "", APIERR_BADINDEX},
        {152, "t1", APIERR_NOTEDITABLE}, {152, "l1", NoError}, {152, "l2", APIERR_NOTEDITABLE}, {152, "", NoError},
        {143, "l1", NoError},  // not about t1: not counted
        {143, "t1", NoError}, {143, "l1", NoError}, {143, "t1", APIERR_MEMFULL}, {143, "t1", NoError},
        {190, "", NoError}, {190, "", NoError}, {190, "", APIERR_GENERAL}, {190, "", NoError},
        {55, "", NoError},
    };
    for (const Call& call : calls)
        EXPECT_EQ(faults.AnswerFor(call.entry, call.element), call.answer)
            << "entry " << call.entry << " about \"" << call.element << "\"";
}

TEST(Faults, FirstRuleThatFiresAnswersAndEveryMatchingRuleCounts)
{
    host::Faults faults;
    faults.Add({143, APIERR_BADID, {}, 2, 0});
    faults.Add({143, APIERR_MEMFULL, {}, 0, 0});
    // The first call is number 1 of the 2 that the BADID rule waits for, so the second rule
    // answers; the second call fires it, and the third is past it.
    EXPECT_EQ(faults.AnswerFor(143, ""), APIERR_MEMFULL);
    EXPECT_EQ(faults.AnswerFor(143, ""), APIERR_BADID);
    EXPECT_EQ(faults.AnswerFor(143, ""), APIERR_MEMFULL);
}

}  // namespace
