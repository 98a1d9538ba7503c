#include "DGTestSupport.h"

#include <stdexcept>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

Handler DGTest::handler;

Int16 ACAPI_CALL TestCallback(Int16 message, Int16 dialogId, Int16 item, Int32 userData, Int32)
{
    return DGTest::handler ? DGTest::handler(message, dialogId, item, userData) : 0;
}

std::string ProgramFolder()
{
    char path[4096] = "";
#if defined(_WIN32)
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/") + 1);
#else
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string program(path, length > 0 ? (size_t)length : 0);
    return program.substr(0, program.find_last_of('/') + 1);
#endif
}

GSResModule FixtureModule()
{
    static GSResModule instance = [] {
        std::string path = ProgramFolder() + FIXTURE_MODULE;
#if defined(_WIN32)
        HMODULE module = LoadLibraryA(path.c_str());
        if (module == nullptr) throw std::runtime_error("cannot load " + path);
        return (GSResModule)(uintptr_t)module;
#else
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* marker = module != nullptr ? dlsym(module, "dg_fixture_marker") : nullptr;
        Dl_info info;
        if (marker == nullptr || dladdr(marker, &info) == 0)
            throw std::runtime_error("cannot load " + path + ": " + dlerror());
        return (GSResModule)(uintptr_t)info.dli_fbase;
#endif
    }();
    return instance;
}

void DGTest::SetUp()
{
    dg::ResetForTests();
    handler = nullptr;
    dg::SetProblemSink([this](const std::string& text) { problems.push_back(text); });
    dg::SetNoticeSink([this](const std::string& text) { notices.push_back(text); });
    gsroot::SetProblemSink([this](const std::string& text) { problems.push_back("GSRoot: " + text); });
    fixture = FixtureModule();
    ASSERT_TRUE(rsManager.OpenResModule(fixture));
    previous = rsManager.SetResModule(fixture);
}

void DGTest::TearDown()
{
    dg::ResetForTests();
    handler = nullptr;
    rsManager.SetResModule(previous);
    rsManager.CloseResModule(fixture);
    gsroot::SetProblemSink(nullptr);
    EXPECT_TRUE(problems.empty()) << "unexpected problem: " << problems.front();
}

std::vector<std::string> DGTest::TakeProblems()
{
    std::vector<std::string> taken;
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
        std::string name = e.message >= 0 && e.message <= 6 ? names[e.message] : std::to_string(e.message);
        calls.push_back(name + ":" + std::to_string(e.item));
    }
    return calls;
}
