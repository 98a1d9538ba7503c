// The scenario files zarik-host test runs: those the paths name, each file
// as given and each folder's *.json (and with recursion its folders' too,
// but hidden ones), in order, each once, picked by name.
#ifndef ZARIK_HOST_SCENARIO_FILES_H
#define ZARIK_HOST_SCENARIO_FILES_H

#include <string>
#include <vector>

namespace host {

struct ScenarioFile {
    std::string path;  // as the run opens it (UTF-8)
    std::string name;  // as the lines show it: the path given, and below a folder, its path from there, '/' between
};

struct ScenarioSelection {
    std::vector<std::string> paths;      // files and folders
    bool                     recursive = false;
    std::vector<std::string> picks;      // -k: a name holding any of these is picked; none: all are
};

// The files, sorted by name within each path given, in the order the paths
// were given; a file named twice runs once. Throws std::runtime_error with
// the whole message for a path that is not there, or for none found.
std::vector<ScenarioFile> FindScenarioFiles(const ScenarioSelection& selection);

}  // namespace host

#endif
