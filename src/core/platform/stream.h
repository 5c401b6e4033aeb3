#pragma once
// Byte streams with a position, in the manner of the archive container's
// callers: memory streams for members and records, file streams for archives
// on disk. Every failure raises bookloom::Error with the stream texts.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/interrupt_cleanup.h"

namespace bookloom {

class BackgroundTasks;

using Bytes = std::vector<std::uint8_t>;

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to count bytes at the position; returns how many were read.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes at the position; returns how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
  virtual std::uint64_t Position() const = 0;
  virtual void Seek(std::uint64_t position) = 0;
  // Truncates or extends; the position is kept, but not past the new end.
  virtual void SetSize(std::uint64_t size) = 0;
  // Whether ReadAt works, from any number of threads at once.
  virtual bool CanReadAt() const { return false; }
  // Up to count bytes from offset without moving the position; fewer only at
  // the end. "Stream read error" where CanReadAt is false.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

  // Exactly count bytes or "Stream read error" / "Stream write error".
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  void SeekToEnd() { Seek(Size()); }
  // Copies count bytes from source's position (count 0: all of source from
  // its start, as the platform's stream copy does).
  std::uint64_t CopyFrom(Stream& source, std::uint64_t count);
  // Empties the stream.
  void Clear() { SetSize(0); Seek(0); }
  // The whole content, read from position 0; the position is restored.
  Bytes ReadAll();
};

class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(Bytes data) : data_(std::move(data)) {}
  explicit MemoryStream(std::string_view text) : data_(text.begin(), text.end()) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::uint64_t Size() const override { return data_.size(); }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override;
  void SetSize(std::uint64_t size) override;

  const Bytes& Data() const { return data_; }
  Bytes& Data() { return data_; }
  std::string Text() const { return {data_.begin(), data_.end()}; }
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;  // atomic replace

 private:
  Bytes data_;
  std::uint64_t position_ = 0;
};

// Reads up to count bytes at offset of the open file descriptor fd, again
// after short or interrupted reads; fewer come back only at the end of the
// file or on an error. Each read names its own offset, so several threads may
// read one descriptor at once.
std::size_t ReadDescriptorAt(int fd, std::uint64_t offset, void* buffer, std::size_t count);

class FileStream final : public Stream {
 public:
  enum class Mode {
    kCreate,     // create or truncate, read and write ("Cannot create file %s")
    kOpenRead,   // existing file, read only ("Cannot open file %s")
    kOpenReadWrite,
  };
  // Errors name shown_name instead of path when it is given (the file a
  // temporary one stands for). A write the system refuses raises "Stream write
  // error" followed by the name and the system's reason.
  FileStream(const std::string& path, Mode mode, std::string shown_name = {});
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::uint64_t Size() const override;
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override;
  void SetSize(std::uint64_t size) override;
  bool CanReadAt() const override { return true; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;

  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_; }
  void Flush();  // pushes the data to the disk, "Stream write error" on failure
  void Close();
  // Asks the system to start writing what is written from now on to the disk
  // as it comes, a few megabytes at a time, so that a Flush at the end waits
  // for little more than the last of it.
  void StartWritebackEarly() { early_writeback_ = true; }

 private:
  // "Stream write error: NAME: REASON".
  [[noreturn]] void RaiseWriteError(const std::string& reason) const;

  std::string path_;
  std::string shown_name_;
  int fd_ = -1;
  std::uint64_t position_ = 0;
  bool early_writeback_ = false;
  std::uint64_t written_back_ = 0;  // end of the last range handed to writeback
};

// A file that replaces its target only when committed: the data is written
// to a temporary file in the target's folder (".NAME.<16 hex digits>.tmp")
// and renamed over the target by Commit(). Destroyed without Commit(), or
// when SIGINT or SIGTERM ends the process (InstallInterruptCleanup), it
// removes the temporary file and the target stays as it was. The writer holds
// a lock on its temporary file, which ends with its process; a writer that
// was killed leaves its file unlocked, and the next AtomicFile of the same
// target removes such files before it makes its own.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target_path);  // "Cannot create file %s"
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Stream& stream() { return *stream_; }
  // Starts pushing what is written so far to the disk on another thread,
  // while the caller goes on (reading the file back, say); Commit waits for
  // it. Nothing may be written in the meantime.
  void StartSync();
  void Commit();  // "Stream write error" or "Cannot create file %s"

 private:
  // Waits for StartSync's work; its failure is raised when rethrow is set.
  void WaitForSync(bool rethrow);

  std::string target_;
  std::string temp_;
  // The temporary file goes should SIGINT or SIGTERM end the process.
  std::unique_ptr<RemoveOnInterrupt> interrupt_;
  std::unique_ptr<FileStream> stream_;
  std::unique_ptr<BackgroundTasks> sync_;
  bool committed_ = false;
};

// Reads a whole file ("Cannot open file %s", "Stream read error").
Bytes ReadFileBytes(const std::string& path);
// Writes a whole file atomically.
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace bookloom
