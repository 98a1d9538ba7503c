// zarik-host's command line: the help it writes for itself and for every
// command, and the command lines it refuses, each with one line saying what
// and where, exit status 2 and nothing written.
#include "commands/Cli.h"

#include "commands/CommandTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int         status;
    std::string out, err;
};

// Runs the command line inside the test's own process, with both streams caught as text. The
// arguments start at the command, without a program name.
Outcome ZarikHost(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = host::RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, HelpNamesEveryCommandAndEachCommandItsOptions)
{
    const Outcome top = ZarikHost({"--help"});
    EXPECT_EQ(top.status, host::ExitHeld);
    EXPECT_EQ(top.err, "");
    EXPECT_NE(top.out.find("Usage: zarik-host"), std::string::npos) << top.out;
    for (const host::Command& command : host::CommandTable()) {
        // The two spaces before and the one after tie the match to an entry in the list of
        // commands, so a name that merely occurs inside a longer word does not pass.
        EXPECT_NE(top.out.find(std::string("  ") + command.name + " "), std::string::npos) << command.name;
        EXPECT_NE(top.out.find(command.summary), std::string::npos) << command.name;
        const Outcome own = ZarikHost({command.name, "-h"});
        EXPECT_EQ(own.status, host::ExitHeld) << command.name << ": " << own.err;
        // rfind with position 0 can match only at the start, so this asks that the help begins
        // with the summary and then the usage line. The same form is used for prefixes throughout
        // these tests.
        EXPECT_EQ(own.out.rfind(std::string(command.summary) + "\nUsage: zarik-host " + command.name, 0), 0u)
            << own.out;
    }
    const Outcome run = ZarikHost({"run", "--help"});
    for (const char* option : {"SCENARIO.json", "--module PATH", "--out DIR", "--trace FILE", "--trace-lines",
                               "--open-urls", "--calls"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " in\n" << run.out;
}

TEST(CommandLine, VersionSaysTheBuildsCommitAndDate)
{
    const Outcome version = ZarikHost({"--version"});
    EXPECT_EQ(version.status, host::ExitHeld);
    EXPECT_EQ(version.err, "");
    const std::string lead = "zarik-host (Zarik Accessories 8.0), ";
    // Stops the test on failure, because the substr calls below rely on this lead and on the ",
    // dated " after it being there.
    ASSERT_EQ(version.out.rfind(lead, 0), 0u) << version.out;
    const std::string rest = version.out.substr(lead.size());
    const size_t dated = rest.find(", dated ");
    ASSERT_NE(dated, std::string::npos) << version.out;
    // 8 is the length of ", dated ", so the date starts right after it and runs to the end, line
    // break included.
    const std::string commit = rest.substr(0, dated), date = rest.substr(dated + 8);
    // Either a text starting with "no commit", or "commit " and a full hash: 7 characters and 40
    // lowercase hex digits, 47 in all. The search for other characters starts at 7 to skip the
    // word itself.
    EXPECT_TRUE(commit.rfind("no commit", 0) == 0 ||
                (commit.rfind("commit ", 0) == 0 && commit.size() == 7 + 40 &&
                 commit.find_first_not_of("0123456789abcdef", 7) == std::string::npos))
        << commit;
    // "2027-01-03 02:58:29 UTC\n"
    ASSERT_EQ(date.size(), 24u) << date;
    // The size was checked just above, so these places exist: 19 characters of date and time and
    // the 5 of " UTC\n" make 24.
    for (size_t i : {4u, 7u})
        EXPECT_EQ(date[i], '-') << date;
    EXPECT_EQ(date.substr(19), " UTC\n") << date;
    EXPECT_NE(ZarikHost({"--help"}).out.find("--version"), std::string::npos);
}

// A path that starts with a slash is a path on Windows too (Wine passes
// Linux paths on), not an option in the Windows style.
TEST(CommandLine, APathWithASlashIsNeverAnOption)
{
    const Outcome outcome = ZarikHost({"run", "/no/such/folder/scenario.json"});
    EXPECT_EQ(outcome.status, host::ExitBadInput);
    // The message starts with the path itself and not with "zarik-host: ", which shows that the
    // argument was taken as the scenario file and failed on being read.
    EXPECT_EQ(outcome.err.rfind("/no/such/folder/scenario.json: ", 0), 0u) << outcome.err;
}

TEST(CommandLine, ABadCommandLineGetsOneLineAndNothingIsWritten)
{
    const fs::path folder = fs::u8path(::testing::TempDir()) / "zarik-command-line";
    // Clears what an interrupted run may have left; an old output file would otherwise count as
    // written by a case below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string scenario = (folder / "good.json").u8string();
    // A valid scenario, so that a refusal comes from the command line and not from the file. The
    // unnamed stream closes at the end of the statement, before the file is used.
    std::ofstream(scenario) << R"({"plan": [{"id": "t1", "type": "text", "text": "Room"}], "selection": ["t1"],
                                   "steps": [{"menu": "To Uppercase"}]})";
    const std::string out = (folder / "out").u8string(), trace = (folder / "run.trace").u8string(),
                      json = (folder / "bench.json").u8string();
    // Every output a run can be asked for here is named, so a command line that is refused too
    // late would leave something to find.
    const std::vector<std::string> writes = {"--module", ZARIK_TEST_MODULE, "--out", out, "--trace", trace};
    // Puts the command in front and the module and output options behind. A case that adds --out
    // of its own thereby gives it twice; cases about a missing or empty value spell out their
    // whole line instead.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "run");
        args.insert(args.end(), writes.begin(), writes.end());
        return args;
    };
    // As run, but for bench: --warmups, --repetitions and --json are already given, so the cases
    // that test the first two write their line in full.
    auto bench = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "bench");
        args.insert(args.end(), {"--warmups", "0", "--repetitions", "1", "--json", json});
        return args;
    };

    const struct {
        const char*              what;
        std::vector<std::string> args;
        std::string              says;  // a part of the message
    } cases[] = {
        {"no command", {}, "no command given"},
        {"an unknown command", {"dance", scenario}, "dance"},
        {"run without a scenario", {"run", "--out", out}, "SCENARIO.json is required"},
        {"a second scenario file", run({scenario, scenario}), "run: The following argument was not expected: " + scenario},
        {"an unknown option", run({scenario, "--bogus"}), "run: The following argument was not expected: --bogus"},
        {"an option without its value", {"run", scenario, "--trace", trace, "--out"}, "--out"},
        {"an empty value after =", {"run", scenario, "--trace", trace, "--out="}, "--out"},
        {"an empty value", {"run", scenario, "--out", "", "--trace", trace}, "--out: the value is empty"},
        {"an option given twice", run({scenario, "--out", out}), "--out"},
        {"a flag given twice", run({scenario, "--open-urls", "--open-urls"}), "--open-urls"},
        {"a flag given a value", run({scenario, "--trace-lines=0"}), "trace-lines"},
        {"a size below 2", bench({"--sizes", "4,1"}), "--sizes: Value 1"},
        {"a size that is no number", bench({"--sizes", "4,ten"}), "--sizes: Value ten"},
        {"an empty size", bench({"--sizes", "4,,10"}), "--sizes"},
        {"no size at all", bench({"--sizes", ""}), "--sizes: no size given"},
        {"--sizes given twice", bench({"--sizes", "4", "--sizes", "10"}), "--sizes"},
        {"no repetition", {"bench", "--repetitions", "0", "--json", json}, "--repetitions: Value 0"},
        {"a fraction of a warm-up", {"bench", "--warmups", "0.5", "--json", json}, "--warmups: Value 0.5"},
#if defined(ZARIK_HAS_SERVE)
        {"a port that is not a number", {"serve", scenario, "--port", "eighty"}, "--port: Value eighty"},
        {"a port out of range", {"serve", scenario, "--port", "65536"}, "--port: Value 65536"},
        {"a second scenario for serve", {"serve", scenario, scenario}, "serve: The following argument"},
#else
        {"serve, not in this build", {"serve", scenario, "--port", "0"}, "serve is not part of this build"},
#endif
        {"one trace to compare", {"compare-traces", trace}, "compare-traces: ACTUAL is required"},
        {"one result to compare", {"compare-calls", trace}, "compare-calls: B is required"},
        {"--calls given a value", run({scenario, "--calls=1"}), "calls"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = ZarikHost(c.args);
        EXPECT_EQ(outcome.status, host::ExitBadInput) << c.what << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("zarik-host: ", 0), 0u) << c.what << ": " << outcome.err;
        // The first line break has to be the last character, which allows exactly one line. Two
        // lines, or one without its end, fail.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.what << ": not one line: " << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.what;
        // Checked after each case, so a file that appears is reported with the first case that
        // wrote it.
        for (const std::string& written : {out, trace, json})
            EXPECT_FALSE(fs::exists(fs::u8path(written))) << c.what << ": " << written << " was written";
    }
    fs::remove_all(folder);
}

}  // namespace

namespace {

// What a command line gives: its exit status, the first line of its summary
// (standard error) and the longest line there.
struct Seen {
    int         status;
    std::string firstLine;
    // Measured over the whole of standard error, without line breaks, so one overlong line is
    // noticed wherever it stands.
    size_t      longestLine;
    std::string err;
};

// Runs the command line and measures its standard error. For "ab\ncde" the loop finds lengths 2
// and 3, so the first line is "ab" and the longest is 3.
Seen Look(const std::vector<std::string>& args)
{
    const Outcome outcome = ZarikHost(args);
    Seen seen{outcome.status, outcome.err.substr(0, outcome.err.find('\n')), 0, outcome.err};
    for (size_t start = 0; start < outcome.err.size();) {
        // With no line break left, find gives npos, the largest size_t, and min turns it into the
        // end of the text; a last line without its break is still measured.
        const size_t end = std::min(outcome.err.find('\n', start), outcome.err.size());
        seen.longestLine = std::max(seen.longestLine, end - start);
        start = end + 1;
    }
    return seen;
}

// Unlike the test before, these command lines are well formed: the fault lies in the files,
// folders or names they point to. Refused input gives one line and ExitBadInput; a step that fails
// after loading gives ExitFailed and may take several lines.
TEST(CommandLine, FaultsOfTheCommandsEachGiveOneClearLineAndTheirStatus)
{
    const fs::path folder = fs::u8path(::testing::TempDir()) / "zarik-command-faults";
    fs::remove_all(folder);
    fs::create_directories(folder / "a folder");
    auto write = [&](const std::string& name, const std::string& text) {
        // Binary, so that line breaks reach the file unchanged on Windows too.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).u8string();
    };
    // A piece of an object without its braces; each scenario below adds its own steps, so the
    // fault sits in the steps and the plan stays good.
    const std::string plan = R"("plan": [{"id": "t1", "type": "text", "text": "Room"}], "selection": ["t1"])";
    const std::string good = write("good.json", "{" + plan + R"(, "steps": [{"menu": "To Uppercase"}]})");
    const std::string trace = write("good.trace", "zarik\n");
    // 1 << 20 is 1048576, the byte count the message has to give in place of the whole name.
    const std::string hugePick =
        write("huge-pick.json", "{" + plan + R"(, "steps": [{"menu": ")" + std::string(1 << 20, 'x') + R"("}]})");
    const std::string trailingComma = write("comma.json", "{" + plan + R"(, "steps": [{"menu": "To Uppercase"},]})");
    const std::string missingComma =
        write("missing-comma.json", "{" + plan + R"(, "steps": [{"menu": "To Uppercase"} {"menu": "To Lowercase"}]})");
    const std::string stepKey = write("step-key.json", "{" + plan + R"(, "steps": [{"munu": "To Uppercase"}]})");
    // Differs from the plan's "t1" only in case: ids are compared exactly, and the near match is
    // offered as a hint.
    const std::string elementId = write("element-id.json", "{" + plan + R"(, "steps": [{"select": ["T1"]}]})");
    const std::string ellipsis = write("ellipsis.json", "{" + plan + R"(, "steps": [{"menu": "Align"}]})");
    const std::string module = ZARIK_TEST_MODULE;
    const std::string out = (folder / "out").u8string();
    // The parent folder is not made, so the file cannot be opened for writing there; the check at
    // the end of the loop sees that the host does not make it either.
    const std::string nowhere = (folder / "no folder" / "x").u8string();
    const std::string aFolder = (folder / "a folder").u8string();

    const struct {
        const char*              what;
        std::vector<std::string> args;
        int                      status;
        std::string              firstLine;  // a part of the first line of standard error
        std::string              says;       // a part of standard error, anywhere
    } cases[] = {
        {"compare-calls given a folder", {"compare-calls", aFolder, trace}, host::ExitBadInput,
         aFolder + ": is a folder, not a file", ""},
        {"compare-traces given a folder", {"compare-traces", aFolder, trace}, host::ExitBadInput,
         aFolder + ": is a folder, not a file", ""},
        {"a menu pick of a megabyte's name", {"run", hugePick, "--module", module, "--out", out}, host::ExitFailed,
         "loaded ", "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (1048576 bytes)"},
        {"--sizes ending in a comma", {"bench", "--sizes", "10,"}, host::ExitBadInput,
         "zarik-host: bench: --sizes: an empty size in \"10,\"", ""},
        {"--trace in no folder", {"run", good, "--module", module, "--out", out, "--trace", nowhere},
         host::ExitBadInput, "zarik-host: run: --trace: no folder ", ""},
        {"bench --json in no folder", {"bench", "--sizes", "4", "--json", nowhere}, host::ExitBadInput,
         "zarik-host: bench: --json: no folder ", ""},
        {"a comma before ]", {"run", trailingComma, "--module", module, "--out", out}, host::ExitBadInput,
         trailingComma + ": 1:", "(a comma before `]`?)"},
        {"a comma missing", {"run", missingComma, "--module", module, "--out", out}, host::ExitBadInput,
         missingComma + ": 1:", "(a comma missing before this?)"},
        {"a step key mistyped", {"run", stepKey, "--module", module, "--out", out}, host::ExitBadInput,
         stepKey + ": /steps/0/munu: unknown key \"munu\" (did you mean \"menu\"?", ""},
        {"an element id in another case", {"run", elementId, "--module", module, "--out", out}, host::ExitBadInput,
         elementId + ": /steps/0/select/0: no element \"T1\" in the plan (did you mean \"t1\"?)", ""},
        {"a menu item without its ...", {"run", ellipsis, "--module", module, "--out", out}, host::ExitFailed,
         "loaded ", "no menu has an item \"Align\" to pick, did you mean \"Align...\"?"},
    };
    for (const auto& c : cases) {
        const Seen seen = Look(c.args);
        // Cut to 2000 characters so that a failure does not print a megabyte of text.
        EXPECT_EQ(seen.status, c.status) << c.what << ": " << seen.err.substr(0, 2000);
        EXPECT_NE(seen.firstLine.find(c.firstLine), std::string::npos) << c.what << ": " << seen.firstLine;
        EXPECT_NE(seen.err.find(c.says), std::string::npos) << c.what << ": " << seen.err.substr(0, 2000);
        // The megabyte-long menu name is the case that puts this to the test: echoed whole, it
        // would run far past 400.
        EXPECT_LE(seen.longestLine, 400u) << c.what << ": every text from outside is cut";
        // Only refused input is held to one line; the ExitFailed cases begin with a "loaded " line
        // and tell the failure elsewhere in the text.
        if (c.status == host::ExitBadInput) {
            EXPECT_EQ(seen.err.find('\n'), seen.err.size() - 1) << c.what << ": not one line: " << seen.err;
        }
        EXPECT_FALSE(fs::exists(fs::u8path(nowhere))) << c.what;
        // The cases share one output folder, so it is removed before the next one starts.
        fs::remove_all(fs::u8path(out));
    }
    fs::remove_all(folder);
}

}  // namespace
