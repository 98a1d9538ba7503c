// JUnit XML (see JUnitFile.h), in the form JUnit's Ant task writes and CI
// systems read: <testsuites> with one <testsuite>, a <testcase> for each
// scenario (classname its folder with '.' between the parts, name its file's
// stem, file its path), <failure> or <error> with a one-line message and the
// whole story as text, and the run's summary as <system-err>.
#include "suite/JUnitFile.h"

#include "util/AtomicFile.h"
#include "util/Text.h"

#include <cstdio>
#include <sstream>

namespace host {

namespace {

std::string Attribute(const std::string& text)
{
    // One line: an attribute's line ends would be read as spaces.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return XmlEscaped(line);
}

std::string Time(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// A summary as the text of <system-err>, cut to its last part when long.
std::string SummaryText(const std::string& summary)
{
    constexpr size_t most = 64 * 1024;
    if (summary.size() <= most)
        return XmlEscaped(summary);
    size_t from = summary.size() - most;
    while (from < summary.size() && ((unsigned char)summary[from] & 0xC0) == 0x80)
        ++from;
    return XmlEscaped("... (the first " + std::to_string(from) + " bytes left out)\n" + summary.substr(from));
}

void TestCase(std::ostringstream& xml, const ScenarioOutcome& outcome)
{
    const std::string& name = outcome.file.name;
    const size_t slash = name.rfind('/');
    std::string classname = slash == std::string::npos ? std::string("scenarios") : name.substr(0, slash);
    while (classname.size() > 1 && (classname[0] == '/' || classname[0] == '.'))
        classname.erase(0, 1);
    for (char& c : classname)
        if (c == '/')
            c = '.';
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".json") == 0)
        stem.resize(stem.size() - 5);
    xml << "    <testcase classname=\"" << Attribute(classname) << "\" name=\"" << Attribute(stem) << "\" file=\""
        << Attribute(name) << "\" time=\"" << Time(outcome.seconds) << "\"";
    if (outcome.verdict == ScenarioOutcome::Verdict::Held) {
        xml << "/>\n";
        return;
    }
    xml << ">\n";
    const bool failure = outcome.verdict == ScenarioOutcome::Verdict::Failed;
    const char* element = failure ? "failure" : "error";
    const char* type = failure ? "expectation"
                       : outcome.verdict == ScenarioOutcome::Verdict::BadInput ? "bad input"
                                                                                : "run";
    std::string story;
    for (const std::string& line : outcome.failures)
        story += line + "\n";
    if (story.empty())
        story = outcome.message + "\n";
    xml << "      <" << element << " message=\"" << Attribute(outcome.message) << "\" type=\"" << type << "\">"
        << XmlEscaped(story) << "</" << element << ">\n";
    xml << "      <system-err>" << SummaryText(outcome.summary) << "</system-err>\n";
    xml << "    </testcase>\n";
}

}  // namespace

std::string JUnitXml(const std::vector<ScenarioOutcome>& outcomes, double seconds)
{
    int failures = 0, errors = 0;
    for (const ScenarioOutcome& outcome : outcomes) {
        failures += outcome.verdict == ScenarioOutcome::Verdict::Failed ? 1 : 0;
        errors += outcome.verdict == ScenarioOutcome::Verdict::BadInput ||
                          outcome.verdict == ScenarioOutcome::Verdict::Broken
                      ? 1
                      : 0;
    }
    const std::string counts = "tests=\"" + std::to_string(outcomes.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\"";
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << "<testsuites name=\"zarik-host test\" " << counts << " time=\"" << Time(seconds) << "\">\n";
    xml << "  <testsuite name=\"zarik-host test\" " << counts << " skipped=\"0\" time=\"" << Time(seconds)
        << "\">\n";
    for (const ScenarioOutcome& outcome : outcomes)
        TestCase(xml, outcome);
    xml << "  </testsuite>\n</testsuites>\n";
    return xml.str();
}

void WriteJUnitFile(const std::string& path, const std::vector<ScenarioOutcome>& outcomes, double seconds)
{
    WriteFileAtomically(path, JUnitXml(outcomes, seconds));
}

}  // namespace host
