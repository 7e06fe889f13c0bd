// Start to exit: initialise the application, create the main form, run.
#pragma once

#include <string>
#include <vector>

// `arguments`: the command line's arguments after the program's name. A player's start has none;
// the one private argument of patch/worker.h makes the start the worker.
// The exit code: 0 after every run that reaches the message loop, 1 when the main form cannot be
// built from its resource; a worker's run ends with its outcome instead of 0.
int ProgramMain(const std::vector<std::string>& arguments = {});
