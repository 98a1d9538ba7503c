// Host error names: an exact match on the whole code, "???" for anything else.
#include "shell/ErrorNames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct NamedCode {
    UInt32      code;
    const char* name;
};

// The host's list, written out here independently of the module's table.
const NamedCode hostList[] = {
    {0x81060001, "APIERR_GENERAL"},        {0x81060002, "APIERR_MEMFULL"},
    {0x81060003, "APIERR_CANCEL"},         {0x81060065, "APIERR_BADID"},
    {0x81060066, "APIERR_BADINDEX"},       {0x81060067, "APIERR_BADNAME"},
    {0x81060068, "APIERR_BADPARS"},        {0x81060069, "APIERR_BADPOLY"},
    {0x8106006A, "APIERR_BADDATABASE"},    {0x8106006B, "APIERR_BADWINDOW"},
    {0x8106006C, "APIERR_BADKEYCODE"},     {0x8106006E, "APIERR_BADPLANE"},
    {0x8106006F, "APIERR_BADUSERID"},      {0x810600C9, "APIERR_NO3D"},
    {0x810600CA, "APIERR_NOMORE"},         {0x810600CB, "APIERR_NOPLAN"},
    {0x810600CC, "APIERR_NOLIB"},          {0x810600CD, "APIERR_NOLIBSECT"},
    {0x810600CE, "APIERR_NOSEL"},          {0x810600CF, "APIERR_NOTEDITABLE"},
    {0x810600DC, "APIERR_NOUSERDATA"},     {0x810600DD, "APIERR_MOREUSER"},
    {0x810600E0, "APIERR_WINDEXIST"},      {0x810600E1, "APIERR_WINDNOTEXIST"},
    {0x8106012D, "APIERR_ATTREXIST"},      {0x8106012E, "APIERR_DELETED"},
    {0x8106012F, "APIERR_LOCKEDLAY"},      {0x81060130, "APIERR_HIDDENLAY"},
    {0x81060132, "APIERR_NOTMINE"},        {0x81060191, "APIERR_MODULNOTINSTALLED"},
    {0x81060193, "APIERR_MODULCMDNOTSUPPORTED"}, {0x81060194, "APIERR_MODULCMDVERSNOTSUPPORTED"},
    {0x81060385, "APIERR_NOTINIT"},        {0x81060386, "APIERR_NESTING"},
    {0x81060387, "APIERR_NOTSUPPORTED"},   {0x81060388, "APIERR_REFUSEDCMD"},
    {0x81060389, "APIERR_REFUSEDPAR"},
};

}  // namespace

TEST(ErrorNames, EveryHostCodeHasItsName)
{
    EXPECT_EQ(sizeof hostList / sizeof hostList[0], 37u);
    for (const NamedCode& row : hostList)
        EXPECT_STREQ(ApiErrorName((Int32)row.code), row.name) << std::hex << row.code;
}

TEST(ErrorNames, EverythingElseIsUnknown)
{
    const UInt32 unknown[] = {
        0,           // success
        0x81060004,  // one above APIERR_CANCEL
        0x8106006D,  // between APIERR_BADKEYCODE and APIERR_BADPLANE
        0x81060131,  // between APIERR_HIDDENLAY and APIERR_NOTMINE
        0x81060192,  // between APIERR_MODULNOTINSTALLED and APIERR_MODULCMDNOTSUPPORTED
        0x8106038A,  // one above APIERR_REFUSEDPAR
        0x00060001,  // APIERR_GENERAL's low bits alone
        0xFFFFFFFF,
    };
    for (UInt32 code : unknown)
        EXPECT_STREQ(ApiErrorName((Int32)code), "???") << std::hex << code;
}
