// The two steps of a removal below a folder (RemoveFileBelow, services.h), each with a Windows
// and a host definition; files_below.cpp walks the way down with them. Paths in any letters.
#pragma once

#include <string>

// Whether `path` is a folder that is no link or junction.
bool RealFolder(const std::string& path);

// Removes the file at `path`, read-only or not; a link goes itself, never the file it names. A
// folder, a missing file and one that cannot be removed are left.
void RemoveFileItself(const std::string& path);
