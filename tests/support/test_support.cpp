#include "support/test_support.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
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

namespace {

// The calling thread's capability sets, through the system calls (Debian
// ships no C library header for them without libcap).
bool ThreadCapabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr std::uint32_t kPermissionOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

PermissionsEnforced::PermissionsEnforced() {
  __user_cap_data_struct data[2]{};
  if (!ThreadCapabilities(data, false) || (data[0].effective & kPermissionOverrides) == 0) return;
  saved_effective_ = data[0].effective;
  data[0].effective &= ~kPermissionOverrides;
  if (!ThreadCapabilities(data, true)) throw std::runtime_error("capset failed");
  dropped_ = true;
}

PermissionsEnforced::~PermissionsEnforced() {
  if (!dropped_) return;
  __user_cap_data_struct data[2]{};
  ThreadCapabilities(data, false);
  data[0].effective = saved_effective_;
  ThreadCapabilities(data, true);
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

std::string CaseName(std::initializer_list<std::string_view> texts) {
  std::string name;
  for (const std::string_view text : texts) {
    if (!name.empty()) name += "__";
    if (text.empty()) name += "Empty";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte) != 0 && byte < 0x80) name += c;
      else if (c == '*') name += "Star";
      else if (c == '?') name += "Any";
      else if (c == '.') name += "Dot";
      else if (c == '/') name += "Slash";
      else if (c == '\\') name += "Back";
      else if (c == '~') name += "Tilde";
      else if (c == ' ') name += '_';
      else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        name += 'x';
        name += kHex[byte >> 4];
        name += kHex[byte & 0xF];
      }
    }
  }
  return name;
}

std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') out += {'\\', c};
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (byte < 0x20 || byte >= 0x7F) out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    else out += c;
  }
  return out + "\"";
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
