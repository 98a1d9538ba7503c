// Problems: what the module did that a real host would survive but that a
// test must see -- misuse of host entries, of GSRoot, of the resource module,
// left-open named changes, leaks. Each is one line of text, noted with the
// step it happened in.
#ifndef ZARIK_HOST_PROBLEMS_H
#define ZARIK_HOST_PROBLEMS_H

#include <string>
#include <vector>

namespace host {

struct Problem {
    std::string text;
    int         step;   // 0 while starting up, n during step n, -1 while shutting down
};

class Problems {
public:
    void Add(const std::string& text) { all.push_back({text, step}); }
    void SetStep(int current) { step = current; }
    int  Step() const { return step; }

    const std::vector<Problem>& All() const { return all; }

private:
    std::vector<Problem> all;
    int                  step = 0;
};

}  // namespace host

#endif
