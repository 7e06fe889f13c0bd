// Controls of the host's rights services, for tests: the host cannot prompt for rights or
// elevate, so what Windows would answer is set here.
#pragma once

#include <functional>
#include <string>

#include "services/services.h"

namespace hostservices {

// Back to a fresh process: not elevated, rights as the file system gives them, and a start with
// rights that cannot be made (NotStarted).
void Reset();

void SetElevated(bool elevated);
// Changes below `folder` (a path prefix, either separator) are refused for lack of rights to a
// process that is not elevated, as under Program Files; with `even_elevated`, to any process.
void DenyChangesBelow(const std::string& folder, bool even_elevated = false);
// What a start with rights does; it gets the argument and gives how the start ended.
void SetElevatedStart(std::function<TElevatedRun(const std::string& argument)> start);
// How many starts with rights were asked for since Reset.
int ElevatedStarts();

}  // namespace hostservices
