// What the GSRoot tests share: a record of the problems GSRoot reports.
#ifndef ZARIK_GSROOT_TEST_SUPPORT_H
#define ZARIK_GSROOT_TEST_SUPPORT_H

#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Collects the problems GSRoot reports while a test runs.
class ProblemLog : public ::testing::Test {
protected:
    // The problems heard for as long as the test lives.
    gsroot::HookScope hooks{{{}, [this](const std::string& problem) { problems.push_back(problem); }, {}, {}, {}, {}, {}}};

    // The problems so far, emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(problems);
        return taken;
    }

    std::vector<std::string> problems;
};

#endif
