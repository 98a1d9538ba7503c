/*
 * Runs dialog tests against a fixture module that serves as the current resource module during a
 * test. SetUp installs hooks that collect reported problems and notices, and TearDown restores the
 * previous module and fails the test if problems remain. Dialog messages pass through TestCallback
 * to the one static handler.
 */
#include "DGTestSupport.h"

#include "LoadedModules.h"

Handler DGTest::handler;

Int16 ACAPI_CALL TestCallback(Int16 message, Int16 dialogId, Int16 item, Int32 userData, Int32)
{
    // With no handler set, the message is answered with 0.
    return DGTest::handler ? DGTest::handler(message, dialogId, item, userData) : 0;
}

GSResModule FixtureModule()
{
    // Loaded on the first call; later tests reuse the same instance.
    static GSResModule instance = LoadModuleInstance(FIXTURE_MODULE);
    return instance;
}

void DGTest::SetUp()
{
    dg::ResetForTests();
    handler = nullptr;
    gsroot::HostHooks gsrootProblems;
    gsrootProblems.problem = [this](const std::string& text) { problems.push_back("GSRoot: " + text); };
    gsrootHooks.emplace(std::move(gsrootProblems));
    Drive(Hooks());
    fixture = FixtureModule();
    ASSERT_TRUE(rsManager.OpenResModule(fixture));
    previous = rsManager.SetResModule(fixture);
}

dg::HostHooks DGTest::Hooks()
{
    dg::HostHooks hooks;
    hooks.problem = [this](const std::string& text) { problems.push_back(text); };
    hooks.notice = [this](const std::string& text) { notices.push_back(text); };
    return hooks;
}

void DGTest::Drive(dg::HostHooks hooks)
{
    dgHooks.reset();
    dgHooks.emplace(std::move(hooks));
}

void DGTest::TearDown()
{
    dg::ResetForTests();
    handler = nullptr;
    rsManager.SetResModule(previous);
    rsManager.CloseResModule(fixture);
    dgHooks.reset();
    gsrootHooks.reset();
    // Checked last, so problems reported while closing and resetting count too.
    EXPECT_TRUE(problems.empty()) << "unexpected problem: " << problems.front();
}

std::vector<std::string> DGTest::TakeProblems()
{
    std::vector<std::string> taken;
    // The swap empties the member, so problems a test expects and takes here no longer fail
    // TearDown.
    taken.swap(problems);
    return taken;
}

std::vector<std::string> DGTest::TakeNotices()
{
    std::vector<std::string> taken;
    taken.swap(notices);
    return taken;
}

std::vector<std::string> DGTest::Calls()
{
    static const char* names[] = {"null", "init", "activate", "close", "click", "change", "doubleclick"};
    std::vector<std::string> calls;
    for (const dg::Event& e : dg::EventLog()) {
        // Message 4 on item 3 gives "click:3"; a message outside 0 to 6 shows its number.
        std::string name = e.message >= 0 && e.message <= 6 ? names[e.message] : std::to_string(e.message);
        calls.push_back(name + ":" + std::to_string(e.item));
    }
    return calls;
}
