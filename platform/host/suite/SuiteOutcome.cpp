// Reading what a scenario's run left (see SuiteOutcome.h). The run is
// zarik-host run in a process of its own: its exit status says the verdict,
// result.json which expectations failed and why, the summary's last line a
// bad input's message.
#include "suite/SuiteOutcome.h"

#include "run/ExitStatus.h"
#include "util/JsonValue.h"
#include "util/Text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string LastLine(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// The failed expectations of result.json, as the summary writes each:
// "step 2: expectation /steps/1/expect/texts failed: t1 has ...".
void ReadResults(const std::string& folder, ScenarioOutcome& outcome)
{
    const std::string path = (std::filesystem::u8path(folder) / "result.json").u8string();
    Json result = Json::parse(ReadAll(path), nullptr, false);
    if (result.is_discarded() || !result.is_object() || !result.contains("expectations") ||
        !result["expectations"].is_array())
        return;
    for (const Json& expectation : result["expectations"]) {
        if (!expectation.is_object())
            continue;
        ++outcome.expectations;
        if (expectation.value("held", true))
            continue;
        const int step = expectation.value("step", 0);
        outcome.failures.push_back((step > 0 ? "step " + std::to_string(step) : std::string("at the end")) +
                                   ": expectation " + expectation.value("where", std::string("?")) +
                                   " failed: " + expectation.value("detail", std::string()));
    }
}

}  // namespace

ScenarioOutcome ReadOutcome(const ScenarioFile& file, const ChildEnd& end, bool timedOut, double seconds,
                            const std::string& summaryPath, const std::string& outFolder, int timeoutSeconds)
{
    ScenarioOutcome outcome;
    outcome.file = file;
    outcome.seconds = seconds;
    outcome.summary = ReadAll(summaryPath);
    outcome.expectsNothing = outcome.summary.find("\nwarning: the scenario expects nothing") != std::string::npos;
    const std::string last = LastLine(outcome.summary);
    if (timedOut) {
        outcome.message = "timed out after " + std::to_string(timeoutSeconds) + " s (--timeout), killed";
        return outcome;
    }
    if (!end.exited) {
        outcome.message = "the run ended by " + end.how + (last.empty() ? "" : "; its summary's last line: " + last);
        return outcome;
    }
    switch (end.status) {
    case ExitHeld:
    case ExitFailed:
        ReadResults(outFolder, outcome);
        if (end.status == ExitHeld) {
            outcome.verdict = ScenarioOutcome::Verdict::Held;
        } else {
            outcome.verdict = ScenarioOutcome::Verdict::Failed;
            outcome.message = outcome.failures.empty() ? last : outcome.failures.front();
            if (outcome.failures.size() > 1)
                outcome.message += " (and " + std::to_string(outcome.failures.size() - 1) + " more)";
        }
        return outcome;
    case ExitBadInput:
        outcome.verdict = ScenarioOutcome::Verdict::BadInput;
        // "FILE: /steps/1: ...": the line names the file already.
        outcome.message = last.rfind(file.path + ": ", 0) == 0 ? last.substr(file.path.size() + 2) : last;
        ReadResults(outFolder, outcome);  // a run cut short at a step has results of the steps before
        return outcome;
    default:
        outcome.message = "exit status " + std::to_string(end.status) + (last.empty() ? "" : ": " + last);
        return outcome;
    }
}

}  // namespace host
