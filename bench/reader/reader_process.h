#pragma once
// Runs the reader as a child process serving a book, for the reader
// benchmarks: its address and cookie, and plain HTTP/1.1 requests to it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bookloom::bench {

inline pid_t Spawn(const std::vector<std::string>& args, int stdout_fd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&files, stdout_fd, 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// One HTTP/1.1 request on a fresh connection. keep(response, piece) gets
// every piece received; returns the whole response when it keeps them all.
template <class Keep>
std::string Request(int port, const std::string& text, Keep keep) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  ::send(fd, text.data(), text.size(), 0);
  std::string response;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    keep(response, std::string_view(buffer, static_cast<std::size_t>(n)));
  ::close(fd);
  return response;
}

inline std::string Request(int port, const std::string& text) {
  return Request(port, text, [](std::string& response, std::string_view piece) { response.append(piece); });
}

// A reader serving path on a free port, until Stop.
class ReaderProcess {
 public:
  ReaderProcess(const std::string& reader, const std::string& path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::exit(1);
    pid_ = Spawn({reader, "--no-browser", "--port", "0", "--book", path}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    output_ = pipe_fds[0];
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    // http://127.0.0.1:PORT/?t=TOKEN
    port_ = std::atoi(line.c_str() + line.rfind(':') + 1);
    token_ = line.substr(line.find("t=") + 2);
  }
  ~ReaderProcess() { Stop(); }
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  std::string HostLine() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

  // Trades the token of the first address for the reader's cookie.
  std::string Cookie() const {
    const std::string entry = Request(port_, "GET /?t=" + token_ + " HTTP/1.1\r\n" + HostLine() + "Connection: close\r\n\r\n");
    const auto at = entry.find("Set-Cookie: ");
    return entry.substr(at + 12, entry.find(';', at) - at - 12);
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(output_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  std::string token_;
};

}  // namespace bookloom::bench
