#include "support/test_support.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bookloom::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "bookloom-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  const fs::path full = fs::path(path_) / fs::path(std::string(relative));
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return full.string();
}

std::string TempDir::MakeDir(std::string_view relative) const {
  const fs::path full = fs::path(path_) / fs::path(std::string(relative));
  fs::create_directories(full);
  return full.string() + "/";
}

FileSizeLimit::FileSizeLimit(std::uint64_t limit) {
  rlimit current{};
  ::getrlimit(RLIMIT_FSIZE, &current);
  saved_limit_ = current.rlim_cur;
  // Without this the process would be killed by SIGXFSZ instead.
  saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  current.rlim_cur = static_cast<rlim_t>(limit);
  if (::setrlimit(RLIMIT_FSIZE, &current) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit current{};
  ::getrlimit(RLIMIT_FSIZE, &current);
  current.rlim_cur = static_cast<rlim_t>(saved_limit_);
  ::setrlimit(RLIMIT_FSIZE, &current);
  ::signal(SIGXFSZ, saved_handler_);
}

std::size_t FailingStream::Read(void* buffer, std::size_t count) {
  if (passed_ + count > fail_after_) return 0;
  passed_ += count;
  return inner_.Read(buffer, count);
}

std::size_t FailingStream::Write(const void* buffer, std::size_t count) {
  if (passed_ + count > fail_after_) return 0;
  passed_ += count;
  return inner_.Write(buffer, count);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string FixturePath(std::string_view relative) {
  return std::string(BOOKLOOM_FIXTURES_DIR) + "/" + std::string(relative);
}

}  // namespace bookloom::testing
