// Finding the scenario files of zarik-host test (see ScenarioFiles.h).
#include "suite/ScenarioFiles.h"

#include "util/Text.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace host {

namespace {

namespace fs = std::filesystem;

// The match is exact, so "a.JSON" is passed over; a file named just ".json" has no extension to
// std::filesystem and is passed over too.
bool IsScenarioName(const fs::path& path)
{
    return path.extension() == ".json";
}

// The name a line shows: the path as given, with '/' between its parts.
std::string Shown(const std::string& given, const fs::path& below)
{
    std::string name = given;
    // At least one character stays, so the root "/" is not emptied. Given "suite//" and below
    // "a/b.json", the name becomes "suite/a/b.json".
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    if (!below.empty())
        name += "/" + below.generic_u8string();
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Collects into a list of its own and sorts that before appending, so the files of paths given
// earlier keep their places in found.
void FindInFolder(const std::string& given, bool recursive, std::vector<ScenarioFile>& found)
{
    const fs::path folder = fs::u8path(given);
    std::vector<ScenarioFile> inFolder;
    std::error_code error;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && IsScenarioName(entry.path()))
            inFolder.push_back({entry.path().u8string(), Shown(given, fs::relative(entry.path(), folder, ignored))});
    };
    if (recursive) {
        fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
        // The error is tested before the iterator is used: a failed increment also turns it into
        // the end iterator, and only error tells that from a finished walk.
        for (; !error && it != end; it.increment(error)) {
            // Hidden folders (.git, an editor's) hold no scenarios to run.
            const std::string leaf = it->path().filename().u8string();
            std::error_code ignored;
            if (it->is_directory(ignored) && !leaf.empty() && leaf[0] == '.') {
                // Without this the increment that continue leads to would step into the folder.
                // Only entries below the given folder are tested, so a hidden folder named as a
                // path is itself searched.
                it.disable_recursion_pending();
                continue;
            }
            add(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            add(*it);
    }
    // A listing that broke off halfway is refused whole, rather than running fewer scenarios
    // without a word.
    if (error)
        throw std::runtime_error(given + ": cannot be read: " + error.message());
    // Names compare byte by byte, so "s10.json" comes before "s2.json".
    std::sort(inFolder.begin(), inFolder.end(),
              [](const ScenarioFile& a, const ScenarioFile& b) { return a.name < b.name; });
    found.insert(found.end(), inFolder.begin(), inFolder.end());
}

// A pick is a case-sensitive substring of the shown name, folder part included: "login" picks
// "login/a.json" as well as "x/login.json". The empty test is needed because any_of over no picks
// is false.
bool Picked(const std::string& name, const std::vector<std::string>& picks)
{
    return picks.empty() || std::any_of(picks.begin(), picks.end(), [&](const std::string& pick) {
               return name.find(pick) != std::string::npos;
           });
}

}  // namespace

std::vector<ScenarioFile> FindScenarioFiles(const ScenarioSelection& selection)
{
    std::vector<ScenarioFile> all;
    for (const std::string& given : selection.paths) {
        std::error_code error;
        const fs::file_status status = fs::status(fs::u8path(given), error);
        if (status.type() == fs::file_type::directory)
            FindInFolder(given, selection.recursive, all);
        else if (status.type() == fs::file_type::regular)
            all.push_back({given, Shown(given, {})});
        else
            throw std::runtime_error(given + ": no such file or folder");
    }
    // A file reached twice (named and in its folder) runs once, where first reached.
    std::vector<ScenarioFile> files;
    // Keys are paths with links and ".." resolved, so "a/../x.json" and "x.json" count as one file
    // where both resolve.
    std::set<fs::path> seen;
    for (ScenarioFile& file : all) {
        std::error_code error;
        fs::path key = fs::weakly_canonical(fs::u8path(file.path), error);
        if (error)
            key = fs::u8path(file.path);
        // The insert comes first, so the picks are tried on the name under which a file was first
        // reached.
        if (seen.insert(key).second && Picked(file.name, selection.picks))
            files.push_back(std::move(file));
    }
    if (files.empty()) {
        std::string paths;
        for (const std::string& given : selection.paths)
            paths += (paths.empty() ? "" : ", ") + given;
        std::string picks;
        for (const std::string& pick : selection.picks)
            picks += (picks.empty() ? "" : " or ") + QuotedExcerpt(pick);
        // If all holds files but none was kept, the picks must have dropped them, since the first
        // file is always new to seen; so the second message has picks to name.
        throw std::runtime_error(all.empty() ? "no scenario file (*.json) in " + paths +
                                                   (selection.recursive ? "" : " (-r searches their folders too)")
                                             : "no scenario file in " + paths + " has " + picks + " in its name");
    }
    return files;
}

}  // namespace host
