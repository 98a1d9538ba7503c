/*
 * Loads real modules and checks that their compiled-in resources are found, served and forgotten
 * correctly. Look-ups by instance work on a loaded module without opening it, while
 * GetIndexedString answers from the current module and only while that is open. The current module
 * and the open counts are shared by all tests, so tests undo their changes and TearDown puts the
 * host's module back. The last test loads and unloads modules itself, since it depends on one
 * taking the address of another.
 */
#include "LoadedModules.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

const GSResType STRS = FourCC("STRS");

// Throws when the file cannot be opened, so a wrong path is not mistaken for an empty file.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ResModules : public ProblemLog {
protected:
    // Runs once for the whole suite and not before each test; the tests share this one loaded
    // module.
    static void SetUpTestSuite() { fixture = LoadModuleInstance(FIXTURE_MODULE); }

    void TearDown() override
    {
        // A module left current would change what the next test's first SetResModule returns and
        // where its strings come from.
        rsManager.SetResModule(gsroot::HostResModule);
        ProblemLog::TearDown();
    }

    // GetIndexedString's answer: the string, or "<none>" (with the buffer
    // checked to be emptied).
    static std::string Indexed(Int32 listId, Int32 index)
    {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        if (rsManager.GetIndexedString(buffer, listId, index, GSRes_CurrentModule, 0))
            return buffer;
        return buffer[0] == 0 ? "<none>" : "<none, buffer not emptied>";
    }

    static GSResModule fixture;
};

GSResModule ResModules::fixture = InvalidResModule;

// A module loaded by one test alone, so that unloading it unmaps it.
struct Unloadable {
    // The handle is what the system needs to unload the module; the instance is the address by
    // which the resource functions know it. On Windows both are the same value.
    void*       handle = nullptr;
    GSResModule instance = InvalidResModule;
};

Unloadable Load(const std::string& fileName)
{
    const std::string path = ProgramFolder() + fileName;
    Unloadable module;
#if defined(_WIN32)
    HMODULE loaded = LoadLibraryA(path.c_str());
    if (loaded == nullptr)
        throw std::runtime_error("cannot load " + path);
    module.handle = loaded;
    module.instance = (GSResModule)(uintptr_t)loaded;
#else
    // RTLD_NOW makes unresolved symbols fail here instead of at first use, and RTLD_LOCAL keeps
    // the module's symbols from serving others loaded later.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    struct link_map* map = nullptr;
    if (module.handle == nullptr || dlinfo(module.handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
    // The link map gives the address at which the library was placed, which is not what dlopen
    // returns.
    module.instance = (GSResModule)(uintptr_t)map->l_addr;
#endif
    return module;
}

void Unload(const Unloadable& module)
{
#if defined(_WIN32)
    // Unmaps the module only if nobody else holds a reference, so a module meant to go away must
    // not be loaded a second time elsewhere.
    FreeLibrary(static_cast<HMODULE>(module.handle));
#else
    dlclose(module.handle);
#endif
}

std::vector<std::string> StringsOf(GSResModule module, Int32 listId)
{
    std::optional<gsroot::Resource> list = gsroot::FindModuleResource(module, STRS, listId);
    return list ? gsroot::SplitStringList(list->bytes) : std::vector<std::string>{"<none>"};
}

}  // namespace

TEST_F(ResModules, ALoadedModuleCarriesExactlyItsCompiledResources)
{
    // The file from which the resources were built is the reference. Both sides come in the same
    // sorted order, so they can be compared index by index.
    std::vector<gsroot::Resource> fromFile = gsroot::ParseResFile(ReadFile(ProgramFolder() + FIXTURE_RES));
    std::vector<gsroot::Resource> fromModule = gsroot::ModuleResources(fixture);
    // Has to stop the test on a mismatch, as the loop below uses the file's count to index the
    // module's list.
    ASSERT_EQ(fromModule.size(), fromFile.size());
    ASSERT_EQ(fromModule.size(), 5u);   // STRS 100, 101, 102, MDID 1, version 1
    for (size_t i = 0; i < fromFile.size(); ++i) {
        EXPECT_EQ(fromModule[i].type, fromFile[i].type) << i;
        EXPECT_EQ(fromModule[i].id, fromFile[i].id) << i;
        EXPECT_EQ(fromModule[i].language, fromFile[i].language) << i;
        EXPECT_EQ(fromModule[i].bytes, fromFile[i].bytes) << i;
    }

    std::optional<gsroot::Resource> german = gsroot::FindModuleResource(fixture, STRS, 101);
    ASSERT_TRUE(german.has_value());
    // Found without naming a language, though it is stored under 0x0407 only.
    EXPECT_EQ(german->language, 0x0407);
    EXPECT_EQ(gsroot::SplitStringList(german->bytes), std::vector<std::string>{"Eins"});
    EXPECT_TRUE(gsroot::FindModuleResource(fixture, gsroot::ResType_Version, 1).has_value());
    // The number 1 exists in this module, but for other types, so type and number have to match
    // together.
    EXPECT_FALSE(gsroot::FindModuleResource(fixture, STRS, 1).has_value());

    // Read straight from the image: nothing was opened for it.
    EXPECT_EQ(gsroot::OpenCount(fixture), 0);
    // A module without resources gives an empty list and is not a problem, which the empty log
    // shows.
    EXPECT_TRUE(gsroot::ModuleResources(ProgramInstance()).empty());
    EXPECT_TRUE(gsroot::ModuleResources(gsroot::HostResModule).empty());
    EXPECT_TRUE(Take().empty());
}

TEST_F(ResModules, StringsComeFromTheCurrentModuleWhileItIsOpen)
{
    // SetResModule returns the module that was current before, here the host's.
    EXPECT_EQ(rsManager.SetResModule(fixture), gsroot::HostResModule);
    EXPECT_EQ(rsManager.CurrentResModule(), fixture);
    EXPECT_EQ(Indexed(100, 1), "<none>");   // current but not open

    // Opening is counted: the second call succeeds and raises the count, and as many closes are
    // needed later.
    ASSERT_TRUE(rsManager.OpenResModule(fixture));
    ASSERT_TRUE(rsManager.OpenResModule(fixture));
    EXPECT_EQ(gsroot::OpenCount(fixture), 2);

    struct Case {
        Int32       list;
        Int32       index;
        std::string expected;
    };
    // Indices start at 1. List 100 holds four strings, the third of them empty, so index 3
    // succeeds with "" while 0, -1 and 5 find nothing. A missing list or index is an ordinary
    // answer and logs no problem.
    for (const Case& c : {Case{100, 1, "First"}, Case{100, 2, "Second"}, Case{100, 3, ""}, Case{100, 4, "Fourth"},
                          Case{100, 5, "<none>"}, Case{100, 0, "<none>"}, Case{100, -1, "<none>"},
                          Case{101, 1, "Eins"}, Case{7, 1, "<none>"}})
        EXPECT_EQ(Indexed(c.list, c.index), c.expected) << "list " << c.list << " string " << c.index;
    EXPECT_TRUE(Take().empty());

    // A list whose byte count is wrong answers nothing, and says why.
    EXPECT_EQ(Indexed(102, 1), "<none>");
    std::vector<std::string> problems = Take();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("string list 102"), std::string::npos) << problems[0];

    // The host's own module holds none of them.
    EXPECT_EQ(rsManager.SetResModule(gsroot::HostResModule), fixture);
    EXPECT_EQ(Indexed(100, 1), "<none>");
    rsManager.SetResModule(fixture);

    // Takes the count from 2 to 1, so strings are still served; the next close brings it to 0 and
    // ends that.
    rsManager.CloseResModule(fixture);
    EXPECT_EQ(Indexed(100, 1), "First");   // still open once
    rsManager.CloseResModule(fixture);
    EXPECT_EQ(gsroot::OpenCount(fixture), 0);
    EXPECT_EQ(Indexed(100, 1), "<none>");
    EXPECT_TRUE(Take().empty());

    // The extra close is reported and the count stays at 0. If it dropped below, a later open
    // would not make the module usable.
    rsManager.CloseResModule(fixture);   // one close too many
    problems = Take();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("CloseResModule"), std::string::npos);
    EXPECT_NE(problems[0].find("is not open"), std::string::npos);
    EXPECT_EQ(gsroot::OpenCount(fixture), 0);
}

TEST_F(ResModules, ModulesWithoutUsableResourcesDoNotOpen)
{
    // The address of a local variable lies in no module at all, so the look-up must cope with an
    // arbitrary address.
    int local = 0;
    for (GSResModule none : {ProgramInstance(), gsroot::HostResModule, InvalidResModule,
                             (GSResModule)(uintptr_t)&local}) {
        EXPECT_FALSE(rsManager.OpenResModule(none)) << none;
        EXPECT_EQ(gsroot::OpenCount(none), 0) << none;
    }
    EXPECT_TRUE(Take().empty());

    // A module whose resources are malformed: the host learns what and where.
    GSResModule badNames = LoadModuleInstance(BADNAMES_MODULE);
    std::vector<gsroot::Resource> resources;
    std::string error;
    // This form hands the reason to its caller and does not log it: only the three calls below add
    // to the problem count.
    EXPECT_FALSE(gsroot::TryModuleResources(badNames, resources, error));
    EXPECT_NE(error.find(BADNAMES_MODULE), std::string::npos) << error;
    EXPECT_NE(error.find("numbered"), std::string::npos) << error;

    EXPECT_TRUE(gsroot::ModuleResources(badNames).empty());
    EXPECT_FALSE(gsroot::FindModuleResource(badNames, STRS, 1).has_value());
    EXPECT_FALSE(rsManager.OpenResModule(badNames));
    EXPECT_EQ(gsroot::OpenCount(badNames), 0);
    std::vector<std::string> problems = Take();
    ASSERT_EQ(problems.size(), 3u);
    for (const char* caller : {"ModuleResources: ", "FindModuleResource: ", "OpenResModule: "}) {
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            // Each entry starts with the function that was called and contains the same reason
            // TryModuleResources gave. The order of the three is not checked.
            return problem.rfind(caller, 0) == 0 && problem.find(error) != std::string::npos;
        })) << caller;
    }
}

// An instance is only an address: once a module is unloaded, the next one
// loaded may get the same one. What was read from the first must never be
// answered for the second, whether the first closed its resources when it
// was detached or left them open; and a second module whose resources are
// malformed is reported at every look-up, as any such module is.
TEST_F(ResModules, AModuleLoadedWhereAnotherWasShowsItsOwnResources)
{
    struct Case {
        const char* second;
        bool        firstClosed;   // the first module closed its resources before its unload
    };
    for (const Case& c : {Case{RELOAD_SECOND_MODULE, true}, Case{RELOAD_SECOND_MODULE, false},
                          Case{RELOAD_MALFORMED_MODULE, true}, Case{RELOAD_MALFORMED_MODULE, false}}) {
        SCOPED_TRACE(std::string(c.second) + (c.firstClosed ? ", the first closed" : ", the first left open"));
        // Compared as strings; comparing two char pointers would only compare addresses.
        const bool malformed = c.second == std::string(RELOAD_MALFORMED_MODULE);

        Unloadable first = Load(RELOAD_FIRST_MODULE);
        ASSERT_TRUE(rsManager.OpenResModule(first.instance));
        rsManager.SetResModule(first.instance);
        EXPECT_EQ(StringsOf(first.instance, 100), std::vector<std::string>{"Before"});
        EXPECT_EQ(Indexed(100, 1), "Before");
        // When this is skipped, the module is unloaded with its open count still at 1, and that
        // count belongs to an address the second module is about to take.
        if (c.firstClosed)
            rsManager.CloseResModule(first.instance);
        Unload(first);

        Unloadable second = Load(c.second);
        // The whole test rests on the address being used again. Without that there is nothing to
        // check, so it stops with a message that says why.
        ASSERT_EQ(second.instance, first.instance) << "the system put the second module elsewhere";
        if (!malformed) {
            EXPECT_EQ(StringsOf(second.instance, 100), std::vector<std::string>{"After"});
            EXPECT_EQ(StringsOf(second.instance, 200), std::vector<std::string>{"Only"});
            // Only needed if the first module was closed. Otherwise the open count left at this
            // address carries over, and the string below must be served without another open, but
            // from the new module.
            if (c.firstClosed) {
                EXPECT_TRUE(rsManager.OpenResModule(second.instance));
            }
            EXPECT_EQ(Indexed(100, 1), "After");
            EXPECT_TRUE(Take().empty());
        } else {
            // Asked twice on purpose: the malformed resources have to be reported both times, not
            // remembered as an empty result after the first.
            EXPECT_EQ(StringsOf(second.instance, 100), std::vector<std::string>{"<none>"});
            EXPECT_EQ(StringsOf(second.instance, 100), std::vector<std::string>{"<none>"});
            if (c.firstClosed) {
                EXPECT_FALSE(rsManager.OpenResModule(second.instance));
            }
            EXPECT_EQ(Indexed(100, 1), "<none>");
            // Three problems in both variants. After a close, the refused open is the third, and
            // GetIndexedString then stays silent because the module is not open. With the count
            // left over, nothing is opened here and GetIndexedString itself meets the malformed
            // resources and reports them.
            std::vector<std::string> expected = {"FindModuleResource: ", "FindModuleResource: ",
                                                 c.firstClosed ? "OpenResModule: " : "GetIndexedString: "};
            std::vector<std::string> problems = Take();
            ASSERT_EQ(problems.size(), expected.size());
            for (size_t i = 0; i < problems.size(); ++i) {
                EXPECT_EQ(problems[i].rfind(expected[i], 0), 0u) << problems[i];
                EXPECT_NE(problems[i].find(RELOAD_MALFORMED_MODULE), std::string::npos) << problems[i];
                EXPECT_NE(problems[i].find("numbered"), std::string::npos) << problems[i];
            }
        }

        // A malformed second module that was refused has count 0, and closing it would log a
        // problem. In the other three variants one open remains to be closed.
        if (gsroot::OpenCount(second.instance) > 0)
            rsManager.CloseResModule(second.instance);
        EXPECT_EQ(gsroot::OpenCount(second.instance), 0);
        // Done before the unload, so that the current module does not name an address that is no
        // longer mapped, and the next round starts from the host's module.
        rsManager.SetResModule(gsroot::HostResModule);
        Unload(second);
        EXPECT_TRUE(Take().empty());
    }
}
