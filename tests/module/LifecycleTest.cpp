// The exports, the four lifecycle entries, the host calls' null-entry and
// token rules, and the module's attach and detach.
#include "TestHost.h"

#include "GSRootControl.h"
#include "LoadedModules.h"
#include "shell/HostCalls.h"
#include "shell/Lifecycle.h"
#include "shell/MenuDispatch.h"
#include "shell/ModuleState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>


namespace {

// What the entries below were last called with.
std::vector<UInt8> registeredMenu;
// RecordHandler and RecordTitle both write this and nothing resets it between tests, so a check on
// it has meaning only after a call that reached one of them.
Int32 receivedToken;
Int32 receivedMenuId;
APIMenuCommandProc receivedHandler;
std::string receivedTitle;

// Keeps the raw bytes of the record rather than the pointer, so a test can compare the whole
// record, unused bytes included, after the call has returned.
GSErr ACAPI_CALL RecordMenu(const API_MenuRegistration* menu)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(menu);
    registeredMenu.assign(bytes, bytes + sizeof *menu);
    return NoError;
}

GSErr ACAPI_CALL RecordHandler(Int32 token, Int32 menuStrResID, APIMenuCommandProc handler)
{
    receivedToken = token;
    receivedMenuId = menuStrResID;
    receivedHandler = handler;
    return NoError;
}

GSErr ACAPI_CALL RecordTitle(Int32 token, const char* title)
{
    receivedToken = token;
    receivedTitle = title;
    return NoError;
}

}  // namespace

TEST(Exports, EntryRecordIsFilledAndItsTailCleared)
{
    ExportedEntryRecord record;
    // The filler makes a byte that was never written show up as 0xAB instead of passing for a
    // zero.
    std::memset(&record, 0xAB, sizeof record);
    GetExportedFuncAddrs(&record);

    EXPECT_EQ(record.versionCode, 0x40001);
    EXPECT_EQ(record.describeAddOn, &DescribeAddOn);
    EXPECT_EQ(record.registerInterface, &RegisterInterface);
    EXPECT_EQ(record.initialize, &Initialize);
    EXPECT_EQ(record.releaseAddOn, &ReleaseAddOn);
    // The tail starts at byte 20, behind the 4-byte version code and four 4-byte function
    // pointers.
    for (size_t i = 0; i < sizeof record.reserved; ++i)
        EXPECT_EQ(record.reserved[i], 0) << "byte " << 20 + i;
}

TEST(Exports, ModuleKeepsItsOwnCopyOfTheTable)
{
    // Its destructor hands the module an empty table, so RecordMenu does not stay installed for
    // the tests that follow.
    TestHost host;
    API_HostEntry table[API_HostTableSize + 1] = {};
    api::Install<API_RegisterMenuEntry>(table, &RecordMenu);
    table[API_HostTableSize] = reinterpret_cast<API_HostEntry>(&RecordMenu);  // past the 391: never read
    EXPECT_EQ(SetImportedFuncAddrs(table), 0);
    // Changes the caller's table after the hand-over. A module that had kept only the pointer
    // would now find a null entry, and registeredMenu would stay empty.
    table[API_RegisterMenuEntry] = nullptr;

    registeredMenu.clear();
    EXPECT_EQ(RegisterInterface(), NoError);
    EXPECT_EQ(registeredMenu.size(), 32u);
}

TEST(Lifecycle, RegisterInterfaceRegistersMenu32500)
{
    TestHost host;
    host.Set<API_RegisterMenuEntry>(&RecordMenu);
    // A nonzero start value makes the reset to 0 visible.
    alignPaletteId = 7;

    registeredMenu.clear();
    EXPECT_EQ(RegisterInterface(), NoError);
    // Numbers are stored low byte first: 0x7E * 256 + 0xF4 = 32256 + 244 = 32500. Every byte not
    // set below must be zero, so stray data in the record fails the comparison as well.
    std::vector<UInt8> expected(32, 0);
    expected[0] = 0xF4, expected[1] = 0x7E;  // 32500
    expected[2] = 0x08, expected[3] = 0x7F;  // 32520
    expected[4] = 5;
    EXPECT_EQ(registeredMenu, expected);
    EXPECT_EQ(alignPaletteId, 0);
    EXPECT_EQ(host.TakeTrace(), "");
}

TEST(Lifecycle, FailedRegistrationIsTracedAndReturned)
{
    TestHost host;  // entry 10 null
    alignPaletteId = 7;
    EXPECT_EQ(RegisterInterface(), APIERR_NOTSUPPORTED);
    EXPECT_EQ(host.TakeTrace(), "DG_Test:: RegisterInterface() ACAPI_Register_Menu failed\n");
    // The palette id is reset even though the registration failed.
    EXPECT_EQ(alignPaletteId, 0);
}

TEST(Lifecycle, InitializeStoresTokenAndInstallsTheMenuHandler)
{
    TestHost host;
    host.Set<API_InstallMenuHandlerEntry>(&RecordHandler);
    EXPECT_EQ(Initialize(0x1234), NoError);
    EXPECT_EQ(receivedToken, 0x1234);
    EXPECT_EQ(receivedMenuId, 32500);
    EXPECT_EQ(receivedHandler, &MenuCommandHandler);
    // Success leaves no trace; only the failure paths write one.
    EXPECT_EQ(host.TakeTrace(), "");
}

TEST(Lifecycle, FailedHandlerInstallationKeepsTheToken)
{
    TestHost host;  // entry 31 null
    EXPECT_EQ(Initialize(77), APIERR_NOTSUPPORTED);
    EXPECT_EQ(host.TakeTrace(), "DG_Test:: Initialize() ACAPI_Install_MenuHandler failed\n");
    // An error from Initialize does not undo the stored token, so later host calls still send it.
    EXPECT_EQ(hostToken, 77);
}

TEST(Lifecycle, ReleaseForgetsTheToken)
{
    TestHost host;
    host.Set<API_OpenUndoableEntry>(&RecordTitle);
    hostToken = 99;
    EXPECT_EQ(ReleaseAddOn(), NoError);
    EXPECT_EQ(hostToken, 0);
    // Goes through a real host call to show that the token is taken from hostToken at the time of
    // the call, here after the release has set it to 0.
    ACAPI_OpenUndoableSession("after release");
    EXPECT_EQ(receivedToken, 0);
}

TEST(HostCalls, TokenGoesFirstAndNullEntriesAnswerNotSupported)
{
    TestHost host;
    host.Set<API_OpenUndoableEntry>(&RecordTitle);
    hostToken = 0x5151;
    EXPECT_EQ(ACAPI_OpenUndoableSession("To Uppercase"), NoError);
    EXPECT_EQ(receivedToken, 0x5151);
    EXPECT_EQ(receivedTitle, "To Uppercase");

    // Only the open entry was installed, so these two calls meet null entries and must answer
    // without calling through them.
    EXPECT_EQ(ACAPI_CloseUndoableSession(), APIERR_NOTSUPPORTED);
    EXPECT_EQ(ACAPI_Selection_Get(nullptr, nullptr, 1), APIERR_NOTSUPPORTED);
}

TEST(HostCalls, MemoIsClearedEvenWhenTheEntryIsNull)
{
    TestHost host;
    API_ElementMemo memo;
    // With every byte nonzero beforehand, the loop below proves the clearing. A caller that
    // disposes of the memo after a failed fetch then finds null handles, not leftover bytes.
    std::memset(&memo, 0xCD, sizeof memo);
    EXPECT_EQ(ACAPI_Element_GetMemo(API_TextID, 1, &memo), APIERR_NOTSUPPORTED);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(&memo);
    // ASSERT stops at the first wrong byte instead of reporting each one.
    for (size_t i = 0; i < sizeof memo; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(ModuleEntry, AttachOpensOwnResourcesAndDetachClosesThemOnce)
{
    std::vector<std::string> problems;
    gsroot::HostHooks hooks;
    hooks.problem = [&](const std::string& problem) { problems.push_back(problem); };
    // The hook holds a reference to problems, which is declared earlier and so outlives this
    // scope.
    gsroot::HookScope listening(std::move(hooks));
    // The program carries the module's own resources: the tests link them in.
    HINSTANCE instance = (HINSTANCE)(uintptr_t)ProgramInstance();
    GSResModule own = (GSResModule)(uintptr_t)instance;
    GSResModule before = rsManager.CurrentResModule();

    EXPECT_TRUE(DllMain(instance, DLL_PROCESS_ATTACH, nullptr));
    // Opening the module's resources must not leave them as the current ones, or the host's own
    // lookups would go to the wrong place.
    EXPECT_EQ(rsManager.CurrentResModule(), before);
    EXPECT_EQ(moduleInstance, instance);
    EXPECT_EQ(ownResModule, own);
    EXPECT_EQ(gsroot::OpenCount(own), 1);

    // Thread notifications reach the same entry point and must not open the resources a second
    // time.
    EXPECT_TRUE(DllMain(instance, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(instance, DLL_THREAD_DETACH, nullptr));
    EXPECT_EQ(gsroot::OpenCount(own), 1);

    EXPECT_TRUE(DllMain(instance, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(ownResModule, InvalidResModule);
    // By now ownResModule is InvalidResModule, so a repeated detach has nothing to close; a second
    // close would upset the count or be reported as a problem.
    EXPECT_TRUE(DllMain(instance, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(gsroot::OpenCount(own), 0);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Lifecycle, DescribeAddOnWritesNameAndDescriptionFromOwnResources)
{
    // An all-null table is enough here, but there must be one: before any hand-over DescribeAddOn
    // answers 0 even for host code 0.
    TestHost host;
    // The program carries the module's own resources: the tests link them in.
    HINSTANCE instance = (HINSTANCE)(uintptr_t)ProgramInstance();
    // Attaching comes first because it opens the resources that the name and description are read
    // from.
    DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
    GSResModule before = rsManager.CurrentResModule();

    API_EnvirParams envir;
    // The filler holds no zero byte, so the string checks pass only if the terminators were
    // written too.
    std::memset(&envir, 0x55, sizeof envir);
    envir.hostCode = 0;
    EXPECT_EQ(DescribeAddOn(&envir), 1);
    EXPECT_STREQ(envir.addOnName, "Zarik Accessories");
    EXPECT_STREQ(envir.addOnDescription, "Provides align, to uppercase and to lowercase functions");
    EXPECT_EQ(rsManager.CurrentResModule(), before);

    API_EnvirParams untouched;
    std::memset(&untouched, 0x55, sizeof untouched);
    // For host code 1 the answer is 0, and the byte comparison shows that nothing in the record
    // was touched.
    untouched.hostCode = 1;
    API_EnvirParams described = untouched;
    EXPECT_EQ(DescribeAddOn(&described), 0);
    EXPECT_EQ(std::memcmp(&described, &untouched, sizeof untouched), 0);

    // Closes what the attach opened, so the open count is balanced for other tests.
    DllMain(instance, DLL_PROCESS_DETACH, nullptr);
}
