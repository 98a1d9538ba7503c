// Modules a test program loads, named by their instance as GSRoot names a
// module's resources.
#ifndef ZARIK_TEST_LOADED_MODULES_H
#define ZARIK_TEST_LOADED_MODULES_H

#include "GSRoot.h"

#include <string>

// The folder holding the test program (and the fixture modules built beside
// it), with a trailing separator.
std::string ProgramFolder();

// Loads the module fileName from the program's folder and answers its
// instance (its load address). Throws std::runtime_error when it cannot.
GSResModule LoadModuleInstance(const std::string& fileName);

// The instance of the test program itself.
GSResModule ProgramInstance();

#endif
