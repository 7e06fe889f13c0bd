// A PE image as a program Windows starts: an .exe whose headers and sections are all in the
// file, not a DLL, for the GUI or the console subsystem. What the game's executable must be.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pe/pe_image.h"

namespace pe {

// The headers of `file` when Windows can start it as a program. Raises toolerror::Error saying
// why not otherwise: empty, no MZ or PE headers, cut before the end of what its headers declare
// (SizeOfHeaders, a section's data, the certificate table), a DLL, an image not marked
// executable, or a subsystem that is no Windows program's.
Headers ReadProgram(std::span<const std::uint8_t> file);

// "PE32 i386 GUI", "PE32+ x86-64 console".
std::string DescribeProgram(const Headers& headers);

// True for a PE32 image for i386, which every Windows the game runs on starts.
bool RunsOnI386(const Headers& headers);

}  // namespace pe
