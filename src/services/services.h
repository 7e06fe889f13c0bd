// The file and process operations the patch logic stands on. One declaration each; win32.cpp
// defines them on kernel32, posix.cpp on the host. Paths are 8-bit strings in the system's ANSI
// code page, passed unchanged; '/' and '\' both separate directories.
//
// Only opening a file for reading and creating one for writing raise (EFOpenError,
// EFCreateError); every other failure shows in the result alone, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Windows directory, as GetWindowsDirectoryA gives it in a 1000-byte buffer. Empty when the
// call fails or the directory does not fit the buffer. The host takes it from WINDIR.
std::optional<std::string> WindowsDirectory();

// True only if the first entry a lookup of `path` finds is not a directory. '*' and '?' in the
// last component act as wildcards.
bool FileExists(const std::string& path);

// An open file, released when the object goes. Neither mode shares: while it is open no other
// open for reading or writing succeeds, and it cannot be opened while another holds the file.
class TFileStream {
 public:
  enum Mode { fmOpenRead, fmCreate };

  // fmOpenRead: an existing file, read access; raises EFOpenError "Cannot open file <path>".
  // fmCreate: a new file, or the existing one cut to empty, read and write access; raises
  // EFCreateError "Cannot create file <path>".
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Length in bytes, by a seek to the end; the position is restored.
  std::int64_t Size();
  // One read of up to `count` bytes; the count read, 0 on failure.
  std::int32_t Read(void* buffer, std::int32_t count);
  // One write; the count written, 0 on failure.
  std::int32_t Write(const void* buffer, std::int32_t count);

 private:
  std::intptr_t handle_;
};

// Open for reading, size, one read of that many bytes, close. Holds exactly the bytes the read
// delivered. Raises what opening raises.
std::string ReadFileWhole(const std::string& path);

// Open for reading, size, close. Raises what opening raises.
void OpenAndClose(const std::string& path);

// Clears read-only, hidden and system (FILE_ATTRIBUTE_NORMAL). Failure is not reported.
void SetNormalAttributes(const std::string& path);

// True only when the file was deleted and nothing answers to its name any more: the name is free
// for a new file at once, even while another program that shares deletion still holds the old
// file, which then goes when that program lets go. False for a missing file, a directory, a file
// held without delete sharing (the running game), one the system would not remove, and a
// deletion the system reported while the file stayed. Whatever happens to the old file meanwhile,
// and wherever the program is ended (killed halfway included: the system then closes what it
// held), the file ends either deleted or under its own name. Only where the system itself stops
// between the move aside and the deletion (a power loss, a crash of the system) does the old
// file stay, under another name in its folder ("Duskhollow.exe~<process id>-<n>"); no later run
// looks for such a file or removes it, and a later removal moves its own file aside under a name
// that is free. After false the file is under its own name, unless it could not be moved aside
// while another program held it with delete sharing: then it goes when that program lets go.
bool RemoveFile(const std::string& path);

// Starts the program at `path` in a normal window, with `path` alone, unquoted, as its command
// line and `directory` as its working directory. It is the program at `path` that runs, never
// another one picked from a prefix of a path with spaces. Not waited for; a failure is not
// reported.
void StartProgram(const std::string& path, const std::string& directory);

// Starts it the same way, but as the person at the desktop and without administrator rights,
// whoever this process runs as: with the desktop shell's own rights. False, and nothing started,
// where that cannot be had (Windows XP, no shell, the system refuses).
bool StartProgramAsDesktopUser(const std::string& path, const std::string& directory);

// Rights. A game installed under Program Files may be changed only by a process with
// administrator rights; the program starts as the player and asks for them only then.

// What this process may do about the file at `path` that it is to replace.
enum class TChangeRights {
  Granted,  // nothing known against it: what happens to the file itself decides
  Denied,   // the rights are lacking: its folder refuses a new file, or the file its deletion
};
// Found out without changing anything. Only a lack of rights gives Denied: a file held by another
// program, or a missing folder, is left to the change itself.
TChangeRights ChangeRights(const std::string& path);

// Whether this process already has administrator rights: elevated, or an administrator where
// there is no UAC to hold them back. False where the system cannot tell (Windows XP).
bool ProcessElevated();

// How a start of this program with administrator rights ended.
struct TElevatedRun {
  enum Outcome {
    Declined,    // the player said no to the prompt
    NotStarted,  // it could not be started at all
    Ended,       // it ran and ended with ExitCode
  };
  Outcome Result;
  std::uint32_t ExitCode;
};
// Starts this program once more, with administrator rights (the UAC prompt on Vista and later,
// the Run As dialog on XP) and `argument` as its only argument, and waits until it ends; this
// process's windows keep answering meanwhile. The elevated process does not see the player's
// mapped or SUBST drives, so where the executable lies on a network (a mapped drive, a UNC path)
// or on a SUBST drive it is a copy of it in the player's temporary folder that starts, made just
// before the prompt and removed once the start has ended, whatever its outcome; where no copy can
// be made, the executable itself.
TElevatedRun RunElevated(const std::string& argument);

// Every account's files. The paths below are in any letters: UTF-8 on Windows, where they go to
// the wide functions, so that a profile named in letters the ANSI code page lacks is reached all
// the same; the host's own paths on the host.

// `path`, in the ANSI code page, as a path in any letters.
std::string AnyLettersPath(const std::string& path);

// This process's local application data folder (LOCALAPPDATA), where Windows keeps the
// virtualised copies of files that a program without rights wrote under Program Files. Empty
// where there is none.
std::string LocalAppDataDirectory();

// The folder of every local profile that Windows lists, its variables expanded. Empty where the
// list cannot be read.
std::vector<std::string> ProfileDirectories();

// Removes the file `relative` below `folder` (its separators either), read-only or not. Only a
// file that is reached through real folders from `folder` down goes: where a link or a junction
// lies on the way, nothing is removed, so that nothing outside `folder` ever is; a link in the
// file's place is removed itself. A folder, a missing file and one that cannot be removed are
// left; nothing is reported.
void RemoveFileBelow(const std::string& folder, const std::string& relative);
