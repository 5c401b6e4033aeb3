// The book's window on Linux: a Chromium-family browser on PATH in app
// mode, else the desktop's default browser through xdg-open.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/platform/error.h"
#include "reader/browser.h"

extern char** environ;

namespace bookloom::reader {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts arguments[0] with standard output and error sent to /dev/null, in a
// new process group (POSIX_SPAWN_SETPGROUP) or session (POSIX_SPAWN_SETSID).
// Returns posix_spawn's error, 0 on success.
int SpawnQuietly(const std::vector<std::string>& arguments, short flags, pid_t& pid) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, flags);
  if ((flags & POSIX_SPAWN_SETPGROUP) != 0) posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv = Argv(arguments);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

std::optional<std::string> FindExecutable(const std::string& name, const std::string& path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? std::optional(name) : std::nullopt;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry is the working folder.
    std::string candidate = end > start ? path.substr(start, end - start) : std::string(1, '.');
    start = end + 1;
    candidate += '/';
    candidate += name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> FindAppBrowser() {
  const std::string path = Environment("PATH");
  if (const std::string chosen = Environment("BOOKLOOM_BROWSER"); !chosen.empty()) {
    if (auto found = FindExecutable(chosen, path)) return found;
  }
  for (const char* name : kChromiumNames)
    if (auto found = FindExecutable(name, path)) return found;
  return std::nullopt;
}

bool HaveDisplay() { return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty(); }

BrowserProcess::~BrowserProcess() {
  Terminate();
  if (watcher_.joinable()) watcher_.join();
}

void BrowserProcess::Start(const std::vector<std::string>& arguments, std::function<void()> on_exit) {
  // The browser's own diagnostics are no business of the reader's caller.
  pid_t pid = -1;
  const int error = SpawnQuietly(arguments, POSIX_SPAWN_SETPGROUP, pid);
  if (error != 0) throw Error("Cannot start " + arguments[0] + ": " + std::strerror(error));
  pid_ = pid;
  running_ = true;
  watcher_ = std::thread([this, pid, on_exit = std::move(on_exit)] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    running_ = false;
    if (on_exit) on_exit();
  });
}

void BrowserProcess::Terminate() {
  if (!running_) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (running_ && std::chrono::steady_clock::now() < deadline) ::usleep(20 * 1000);
  if (running_) ::kill(-pid_, SIGKILL);
  if (watcher_.joinable()) watcher_.join();
  // Helpers the browser left in its group go with it.
  ::kill(-pid_, SIGKILL);
}

bool OpenWithDesktop(const std::string& url) {
  const auto opener = FindExecutable("xdg-open", Environment("PATH"));
  if (!opener) return false;
  // xdg-open's output is of no use to the reader's caller.
  pid_t pid = -1;
  if (SpawnQuietly({*opener, url}, POSIX_SPAWN_SETSID, pid) != 0) return false;
  // Reap it whenever it ends, without ever waiting for it here.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace bookloom::reader
