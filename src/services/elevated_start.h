// The pieces of a start of this program with administrator rights, each with a Windows and a host
// definition; RunElevated (services.h) puts them together. Paths here are UTF-8 on Windows, where
// they come from and go to the wide functions, so that folders named in any letters work; the
// host's own elsewhere.
#pragma once

#include <string>

#include "services/services.h"

// This program's executable, as the system names it; empty when it cannot be had.
std::string ProgramFile();

// Whether the drive of that letter exists in this logon session alone, so that a process with
// administrator rights, which has a logon session of its own, does not see it: a network drive,
// or a folder that SUBST made a drive.
bool LogonDrive(char letter);

// Whether `path` lies where a process with administrator rights may not find it: a UNC path
// (\\server\share\..., also as \\?\UNC\server\share\...) or a path on such a drive.
bool OnLogonDrive(const std::string& path);

// A copy of `program`, under its own name, in a new folder of its own in the player's temporary
// folder: its path, or empty when none could be made, and then nothing of it is left.
std::string CopyToTemporaryFolder(const std::string& program);
// Removes such a copy and its folder; what cannot be removed stays.
void RemoveTemporaryCopy(const std::string& copy);

// Starts `program` with administrator rights and `argument` as its only argument, in
// `directory` (where empty, in the one the system gives), and waits until it ends; this process's
// windows keep answering meanwhile.
TElevatedRun StartElevated(const std::string& program, const std::string& argument,
                           const std::string& directory);
