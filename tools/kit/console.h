// The kit's text output and its console. Text is UTF-8; on a Windows console it is written as
// UTF-16, so that a folder named in any script shows right whatever the console's code page.
// console_posix.cpp and console_win32.cpp hold the two definitions.
#pragma once

#include <string_view>

namespace kit {

void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

// True when the console is the tool's own, made for it because it was started from Explorer
// (a folder dropped onto it), not one a prompt shares: it closes with the tool.
bool OwnsConsole();

// Waits for Enter, or for the end of the input.
void WaitForEnter();

}  // namespace kit
