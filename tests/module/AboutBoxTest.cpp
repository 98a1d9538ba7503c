// The About box's answers to the dialog manager that a scripted user cannot
// reach through DG (the hidden "Cancel" is outside the visible area, and a
// click on item 0 comes from no place of the box). Clicks on the picture and
// on the web address, which close the box or open the shell, are seen
// through the host in the scenarios.
#include "TestHost.h"

#include "about/AboutBox.h"

#include <gtest/gtest.h>

#include <string>

TEST(AboutBox, AnswersEveryMessageAndTheOtherClicks)
{
    TestHost host;
    struct Case {
        Int16       message, item;
        Int16       answer;
        const char* after;  // traced after the "About_CB called" line
    };
    const Case cases[] = {
        {DG_MSG_INIT, 0, 0, ""},           {DG_MSG_ACTIVATE, 0, 0, ""},       {DG_MSG_CLOSE, 0, 0, ""},
        {DG_MSG_CHANGE, 2, 0, ""},         {DG_MSG_DOUBLECLICK, 1, 0, ""},    {0, 0, 0, ""},
        {-1, 3, 0, ""},                    {DG_MSG_CLICK, 3, -1, "try and close window (default)"},
        {DG_MSG_CLICK, -1, -1, "try and close window (default)"},
        {DG_MSG_CLICK, 0, -1, "try and close window (default)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(About_CB(c.message, 9, c.item, 0, 0), c.answer) << "message " << c.message << ", item " << c.item;
        EXPECT_EQ(host.TakeTrace(), "About_CB called (message is " + std::to_string(c.message) +
                                        ", DG_MSG_CLICK is 4, item is " + std::to_string(c.item) +
                                        ", DG_CLOSEBOX is -1\n" + c.after)
            << "message " << c.message << ", item " << c.item;
    }
}

TEST(AboutBox, TheWebSiteAddressIsAnHttpAddress)
{
    const std::string address = webSiteAddress;
    EXPECT_TRUE(address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) << address;
    EXPECT_EQ(address.find_first_of(" \t\r\n\"\\"), std::string::npos) << address;
}
