// "bookloom serve": a folder or project compiled into a temporary eBook and
// shown by the real reader runtime, rebuilt on every change of its files.
//
// The runtime (the resource every eBook starts with) is written beside the
// book and run with --book BOOK --follow: the reader serves the book exactly
// as an eBook serves itself (same server, interface and token rules) and,
// whenever BOOK is replaced, opens the new one and tells the open pages to
// reload where they are. A rebuild that fails leaves BOOK as it was and
// writes its message to BOOK.error, which the reader shows on the pages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "reader/resource/runtime_resource.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/shell/project.h"
#include "core/shell/project_file.h"

namespace bookloom::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Changes that come together (an editor saving, a folder copied in) make
// one rebuild: it starts once the files were quiet this long...
constexpr auto kQuietTime = std::chrono::milliseconds(120);
// ...or this long after the first change, however busy they stay.
constexpr auto kMostWait = std::chrono::milliseconds(500);
// A reader asked to end gets this long before it is killed.
constexpr auto kEndGrace = std::chrono::seconds(5);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A private folder under the system's temporary folder, removed with all
// it holds when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bookloom-serve-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) RaiseWithErrno(msg::kCannotCreateFile, pattern, errno);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Blocks SIGINT and SIGTERM for the life of the object, so that they reach
// the serve loop through a signalfd and the scratch folder is cleaned up.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    fd_.Reset(::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  int fd() const { return fd_.get(); }
  const sigset_t& old_mask() const { return old_; }

 private:
  sigset_t set_;
  sigset_t old_;
  Fd fd_;
};

// What is served and how it is rebuilt.
struct Source {
  std::string input;                 // the folder or the project file, absolute
  bool project = false;
  std::vector<std::string> folders;  // watched with all their subfolders
  std::string project_folder;        // the project file's folder, watched for it alone
};

Source ReadSource(const std::string& given) {
  Source source;
  source.input = AbsolutePath(given);
  std::error_code ec;
  if (fs::is_directory(source.input, ec)) {
    source.folders.push_back(source.input);
    return source;
  }
  if (!fs::exists(source.input, ec))
    throw Error(given + " does not exist: give the folder of the book's pages or a project file (.ebj)");
  source.project = true;
  Project project;
  OpenProject(project, source.input);
  for (const std::string& folder : {project.settings.FilePath, project.settings.AboutPath})
    if (!folder.empty() && fs::is_directory(folder, ec)) source.folders.push_back(folder);
  source.project_folder = fs::path(source.input).parent_path().string();
  return source;
}

// Watches folders, with every folder below them, for changes of their files.
class FolderWatch {
 public:
  FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_.get() < 0) RaiseWithErrno("Cannot watch the source folder: %s", "inotify", errno);
  }
  int fd() const { return fd_.get(); }

  void AddTree(const std::string& folder) {
    Add(folder, true);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) Add(it->path().string(), true);
    }
  }
  void AddFileOf(const std::string& folder, const std::string& name) {
    const int wd = Add(folder, false);
    if (wd >= 0) only_[wd] = name;
  }

  // Reads what happened; true when a file that matters changed.
  bool Changed() {
    bool changed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
      const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? std::string(event->name) : std::string();
        if (event->mask & IN_Q_OVERFLOW) {
          changed = true;
          continue;
        }
        const auto folder = folders_.find(event->wd);
        if (folder == folders_.end()) continue;
        if (const auto only = only_.find(event->wd); only != only_.end()) {
          if (name == only->second) changed = true;
          continue;
        }
        // Editors' swap and backup files are no part of the book.
        if (name.empty() || name.front() == '.' || name.back() == '~') continue;
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
          AddTree(folder->second + "/" + name);
        changed = true;
      }
    }
    return changed;
  }

 private:
  int Add(const std::string& folder, bool tree) {
    const std::uint32_t mask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               (tree ? IN_DELETE_SELF : 0u);
    const int wd = ::inotify_add_watch(fd_.get(), folder.c_str(), mask);
    if (wd >= 0) folders_[wd] = folder;
    return wd;
  }

  Fd fd_;
  std::map<int, std::string> folders_;
  std::map<int, std::string> only_;  // folders watched for one file's name
};

// Compiles the source into book as build or compile does; the message of
// the failure when it fails. Warnings go to io.err unless --quiet.
std::optional<std::string> Rebuild(const Source& source, const std::string& book, Io& io) {
  std::ostringstream out, err;
  Io inner{out, err, false, Verbosity::kNormal, {}};
  const std::vector<std::string> args = {source.input, "-o", book};
  std::optional<std::string> failure;
  try {
    if (source.project) CompileCommand(args, inner);
    else BuildCommand(args, inner);
  } catch (const Error& e) {
    failure = MessageWithReason(e);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!io.Quiet()) io.err << err.str() << std::flush;
  return failure;
}

// Writes text to path by way of a file beside it, so that the reader never
// reads half of it.
void WriteWhole(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  WriteFileBytes(part, text);
  if (::rename(part.c_str(), path.c_str()) != 0) RaiseWithErrno(msg::kCannotCreateFile, path, errno);
}

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Starts the reader on book; its standard output comes through out_fd.
pid_t StartReader(const std::string& runtime, const std::vector<std::string>& arguments, const sigset_t& mask,
                  int& out_fd) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) RaiseWithErrno("Cannot start the reader: %s", "pipe", errno);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(runtime.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) RaiseWithErrno("Cannot start the reader: %s", "fork", errno);
  if (pid == 0) {
    // The reader ends with us, however we end.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::execv(runtime.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  out_fd = pipe_fds[0];
  ::fcntl(out_fd, F_SETFL, O_NONBLOCK);
  return pid;
}

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

int ServeCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("serve"), args);
  if (options.positional.size() != 1) throw UsageError("serve needs one SOURCE_DIR or PROJECT.ebj");
  std::vector<std::string> reader_args;
  if (const auto port = options.Get("--port")) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
    if (error != std::errc() || end != port->data() + port->size() || value > 65535)
      throw UsageError("--port needs a number from 0 to 65535");
    reader_args = {"--port", *port};
  }
  if (options.Has("--no-browser")) reader_args.push_back("--no-browser");

  const BlockedSignals signals;
  const Source source = ReadSource(options.positional[0]);
  const ScratchFolder scratch;
  const std::string book = scratch.path() + "/book";
  const std::string error_file = book + ".error";

  // The first book must build: there is nothing to show before it.
  const Clock::time_point first_start = Clock::now();
  if (const auto failure = Rebuild(source, book, io)) throw Error(*failure);
  // Standard output is the reader's: its first line is the address.
  if (!io.Quiet()) io.err << "Built " << source.input << " in " << MillisecondsSince(first_start) << " ms\n" << std::flush;

  FolderWatch watch;
  for (const std::string& folder : source.folders) watch.AddTree(folder);
  if (source.project) watch.AddFileOf(source.project_folder, fs::path(source.input).filename().string());

  const std::string runtime = scratch.path() + "/bookloom-reader";
  {
    MemoryStream image;
    LoadExeResource(kReaderRuntimeResource, image);
    WriteFileBytes(runtime, std::string_view(reinterpret_cast<const char*>(image.Data().data()), image.Size()));
    ::chmod(runtime.c_str(), 0700);
  }
  reader_args.insert(reader_args.begin(), {"--book", book, "--follow"});
  int out_fd = -1;
  const pid_t reader = StartReader(runtime, reader_args, signals.old_mask(), out_fd);
  const Fd reader_out(out_fd);
  const Fd reader_exit(PidFd(reader));
  if (!io.Quiet())
    io.err << "Watching " << source.input << "; every change rebuilds the book. Ctrl+C ends.\n" << std::flush;

  bool pending = false;  // a change waits for its rebuild
  Clock::time_point first_change, last_change;
  std::optional<Clock::time_point> asked_to_end;
  bool reader_done = false;
  int status = 0;
  while (!reader_done) {
    int timeout = -1;
    const Clock::time_point now = Clock::now();
    if (pending) {
      const auto due = std::min(last_change + kQuietTime, first_change + kMostWait);
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1));
    }
    if (asked_to_end) timeout = timeout < 0 ? 200 : std::min(timeout, 200);
    pollfd fds[] = {{watch.fd(), POLLIN, 0}, {reader_out.get(), POLLIN, 0}, {signals.fd(), POLLIN, 0},
                    {reader_exit.get(), POLLIN, 0}};
    const nfds_t count = reader_exit.get() >= 0 ? 4 : 3;
    if (::poll(fds, count, reader_exit.get() >= 0 ? timeout : (timeout < 0 ? 200 : std::min(timeout, 200))) < 0 &&
        errno != EINTR)
      RaiseWithErrno("Cannot watch the source folder: %s", "poll", errno);

    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(reader_out.get(), buffer, sizeof buffer)) > 0) io.out.write(buffer, n);
      io.out.flush();
    }
    if (fds[0].revents & POLLIN && watch.Changed()) {
      last_change = Clock::now();
      if (!pending) first_change = last_change;
      pending = true;
    }
    if (fds[2].revents & POLLIN) {
      signalfd_siginfo info;
      while (::read(signals.fd(), &info, sizeof info) == sizeof info) {
      }
      if (!asked_to_end) {
        asked_to_end = Clock::now();
        ::kill(reader, SIGTERM);
      }
    }
    int wait_status = 0;
    if (::waitpid(reader, &wait_status, WNOHANG) == reader) {
      reader_done = true;
      status = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 ? kExitSuccess : kExitFailure;
      if (asked_to_end) status = kExitSuccess;
      break;
    }
    if (asked_to_end && Clock::now() - *asked_to_end > kEndGrace) ::kill(reader, SIGKILL);

    if (pending && !asked_to_end) {
      const Clock::time_point at = Clock::now();
      if (at >= last_change + kQuietTime || at >= first_change + kMostWait) {
        pending = false;
        const Clock::time_point start = Clock::now();
        if (const auto failure = Rebuild(source, book, io)) {
          io.err << "bookloom serve: the rebuild failed: " << *failure << "\n  (the last good book stays served)\n"
                 << std::flush;
          try {
            WriteWhole(error_file, *failure + "\n");
          } catch (const Error& e) {
            io.err << MessageWithReason(e) << "\n";
          }
        } else {
          std::error_code ignored;
          fs::remove(error_file, ignored);
          if (!io.Quiet()) io.err << "Rebuilt in " << MillisecondsSince(start) << " ms\n" << std::flush;
        }
      }
    }
  }
  // What the reader still said.
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(reader_out.get(), buffer, sizeof buffer)) > 0) io.out.write(buffer, n);
  io.out.flush();
  return status;
}

}  // namespace bookloom::cli
