#pragma once
// What the reader does differently on each system, one file per system:
// platform_posix.cpp (Linux) and platform_win32.cpp (Windows). The browser
// window has its own pair (browser.cpp, browser_win32.cpp), and so has main.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/stream.h"

namespace bookloom::reader {

// The file the running reader was started from: the eBook itself.
std::string OwnExecutable();

// path as the user knows it, for messages.
std::string DisplayPath(const std::string& path);

// Writes bytes to relative ("a/b.htm") below folder without following links
// that could lead out of it: every folder on the way is created or must be a
// real folder. Raises "Cannot create file %s" and the like.
void WriteInside(const std::string& folder, const std::string& relative, const Bytes& bytes);

// Lets the calling thread give way to others (the search indexer).
void LowerThreadPriority();

// True when a Chromium-family browser must run without its sandbox (it
// refuses the sandbox to root on Linux).
bool BrowserNeedsNoSandbox();

// The folder where programs keep a user's data: $XDG_DATA_HOME (by default
// ~/.local/share) on Linux, %APPDATA% on Windows; empty when unknown.
std::string UserDataFolder();

// The folder where programs keep data of a user that stays on this machine
// (what can be made again, as a search index): the same as UserDataFolder on
// Linux, %LOCALAPPDATA% on Windows; empty when unknown.
std::string LocalDataFolder();

// Removes the file at path; false when it is still there.
bool RemoveFile(const std::string& path);
// Sets the file's modification time to now; false when it cannot.
bool TouchFile(const std::string& path);

// The system's folder for temporary files, without a trailing separator.
std::string TemporaryFolder();

// Creates folder (one level) so that only the user can enter it, and makes
// an existing one of the user's so (0700 on Linux; on Windows folders of the
// user's profile are the user's alone already). False when it is not there
// afterwards.
bool CreatePrivateFolder(const std::string& folder);
// Creates the file at path, empty, when it is missing, and makes it readable
// by the user alone (0600 on Linux), so that writing it later through a
// temporary file keeps that.
void MakePrivateFile(const std::string& path);

// A new file that only the user can read, holding bytes, in a place of its
// own: on Linux a fresh 0700 folder of $XDG_RUNTIME_DIR (else of the
// temporary folder) and a 0600 file in it; on Windows a new file of the
// user's %LOCALAPPDATA% (else the temporary folder) whose access list grants
// its owner alone. Raises bookloom::Error when it cannot be made.
struct PrivateFile {
  std::string path;
  std::string folder;  // made for it and removed with it; empty when none
};
PrivateFile WritePrivateFile(std::string_view name, std::string_view bytes);
void RemovePrivateFile(const PrivateFile& file);
// The file:// address of an absolute path.
std::string FileUrlOf(const std::string& path);

// An exclusive lock on the file at path (created when missing), held while
// the object lives; it waits for the holder in this process or another. Where
// no lock can be had it holds nothing.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::intptr_t handle_ = -1;
};

// A file of the temporary folder for this process alone, read and written at
// offsets from any thread: no other process opens it, and it is gone once
// closed, also when the process dies.
class ScratchFile {
 public:
  ScratchFile();  // Valid() tells whether one could be made
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool Valid() const { return handle_ != -1; }
  // False when not all of it could be written or read.
  bool WriteAt(std::uint64_t offset, std::string_view bytes);
  bool ReadAt(std::uint64_t offset, char* out, std::size_t count) const;

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace bookloom::reader
