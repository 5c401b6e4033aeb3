#pragma once
// Shared test helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/platform/error.h"
#include "core/platform/stream.h"

namespace bookloom::testing {

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes. Path() ends with "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Writes a file (creating its folders) and returns its full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

// A stream over memory that fails every write (or read) once fail_after bytes
// have passed, as a full disk or a broken medium would.
class FailingStream final : public Stream {
 public:
  explicit FailingStream(std::uint64_t fail_after) : fail_after_(fail_after) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::uint64_t Size() const override { return inner_.Size(); }
  std::uint64_t Position() const override { return inner_.Position(); }
  void Seek(std::uint64_t position) override { inner_.Seek(position); }
  void SetSize(std::uint64_t size) override { inner_.SetSize(size); }
  MemoryStream& inner() { return inner_; }

 private:
  std::uint64_t fail_after_;
  std::uint64_t passed_ = 0;
  MemoryStream inner_;
};

// While it lives, no file of this process may grow past limit bytes: a write
// beyond it fails with EFBIG, as a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t limit);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t saved_limit_ = 0;
  void (*saved_handler_)(int) = nullptr;
};

// While it lives, the calling thread is held to file permissions even when
// it runs as root: the capabilities that let the superuser read, search and
// write past them are dropped from its effective set, and given back after.
// For any other user it changes nothing. So a folder made unreadable by
// chmod is unreadable to the code under test for every user.
class PermissionsEnforced {
 public:
  PermissionsEnforced();
  ~PermissionsEnforced();
  PermissionsEnforced(const PermissionsEnforced&) = delete;
  PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

 private:
  bool dropped_ = false;
  std::uint32_t saved_effective_ = 0;
};

// A name for a parameterised case, made of its texts (GoogleTest allows
// letters, digits and "_" only): letters and digits stay, the characters of
// masks and paths become words ("*" Star, "?" Any, "." Dot, "/" Slash,
// "\" Back, "~" Tilde), a blank "_", any other byte "x" and its hex digits.
// Texts are joined by "__"; an empty one is "Empty".
std::string CaseName(std::initializer_list<std::string_view> texts);
// text in double quotes for a case's printout, with quotes, backslashes and
// bytes outside printable ASCII escaped ("\r", "\xC3"): a row prints on one
// line.
std::string Quoted(std::string_view text);

std::string ReadText(const std::string& path);
std::string FixturePath(std::string_view relative);  // tests/fixtures/<relative>

}  // namespace bookloom::testing

// Checks that statement throws bookloom::Error with exactly the message.
#define EXPECT_ERROR_MSG(statement, expected)                                   \
  do {                                                                          \
    try {                                                                       \
      statement;                                                                \
      ADD_FAILURE() << "no bookloom::Error from " #statement;                   \
    } catch (const ::bookloom::Error& error_) {                                 \
      EXPECT_EQ(std::string(error_.what()), std::string(expected));             \
    }                                                                           \
  } while (false)
