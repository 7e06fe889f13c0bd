// What the kit prints about an installer.
#pragma once

#include <string>

#include "installer/installer.h"

namespace installer {

// The header lines: the file, the form, and what the installer is (its stub, plain or elevated;
// signed or not; i686 or x86-64); then one line per entry: index, target path as the program
// writes it, size in bytes, SHA-256 in lower-case hex, and for entry 0 what it is
// (DescribeGameExecutable). Kept stable, for scripts that grep it:
//   build/win32/Oprava.exe: PE32 i386, RCDATA TFORM1 4,001,463 bytes
//   form Form1 (TForm1), picture 2000 x 2000 at 8 bits
//   plain stub (asks for ... only where ...), not signed, i686 (Windows XP SP3 to 11, ...)
//   0  Duskhollow.exe   2460672  <sha256>  PE32 i386 GUI
//   1  Data\tutorial     201960  <sha256>
// An installer that carries no patch (a stub) has one line saying so instead of the entries.
std::string Listing(const std::string& file_name, const Contents& contents);

}  // namespace installer
