#pragma once
// Temporary files that go with the process when SIGINT or SIGTERM ends it:
// the half-written file of a compile or a save is removed before the
// process dies, and the file it was to replace stays as it was.
#include <string>

namespace bookloom {

// Makes SIGINT and SIGTERM remove every registered file and then end the
// process as the signal would have (its exit status tells the signal). A
// signal the process ignores (nohup, a background job) stays ignored; a
// handler of the program's own stays in place. The front ends call it once
// at start. Does nothing on Windows, where an open file cannot be removed.
void InstallInterruptCleanup();

// Registers path for removal at an interrupt for as long as it lives. A
// path too long for the fixed table, or a table already full, is not
// registered (the next writer of that folder removes such a file).
class RemoveOnInterrupt {
 public:
  explicit RemoveOnInterrupt(const std::string& path);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace bookloom
