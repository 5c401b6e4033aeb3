// "bookloom serve": the real reader serves the book built from a folder,
// rebuilds it when a file changes, and keeps the last good book when a
// change breaks the build. Fetched over HTTP as a browser would.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "cli/cli.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using namespace std::chrono_literals;

// An ostream that another thread may read while the command writes it.
class SharedText final : public std::streambuf {
 public:
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // Waits until done(text) holds; false after timeout.
  bool WaitFor(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(text_); });
  }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) Append(std::string(1, static_cast<char>(c)));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Append(std::string(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  void Append(const std::string& more) {
    {
      std::lock_guard lock(mutex_);
      text_ += more;
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

int Connect(unsigned port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{0, 200 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

std::string Request(unsigned port, const std::string& method, const std::string& target, const std::string& cookie) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nConnection: close\r\n";
  if (!cookie.empty()) text += "Cookie: " + cookie + "\r\n";
  if (method == "POST") text += "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\nContent-Length: 0\r\n";
  return text + "\r\n";
}

Reply Fetch(unsigned port, const std::string& method, const std::string& target, const std::string& cookie = "") {
  Reply reply;
  const int fd = Connect(port);
  if (fd < 0) return reply;
  const std::string request = Request(port, method, target, cookie);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char buffer[8192];
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n > 0) all.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const std::size_t end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  reply.status = std::stoi(all.substr(9, 3));
  reply.headers = all.substr(0, end);
  reply.body = all.substr(end + 4);
  return reply;
}

// The "name=value" of the reply's Set-Cookie.
std::string CookieOf(const Reply& reply) {
  const std::size_t at = reply.headers.find("Set-Cookie: ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 12;
  return reply.headers.substr(start, reply.headers.find(';', start) - start);
}

// Fetches target until its body is want; false when it never was.
bool ServedSoon(unsigned port, const std::string& target, const std::string& cookie, const std::string& want) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Fetch(port, "GET", target, cookie).body == want) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(Serve, RebuildsOnAChangeAndKeepsTheLastGoodBookWhenOneBreaksIt) {
  TempDir dir;
  const std::string book = dir.MakeDir("book");
  dir.Write("book/index.htm", "<title>Home</title>first");
  dir.Write("book/two.htm", "<title>Two</title>two");
  // The scratch folder of serve goes here, to see that it is removed.
  const std::string scratch = dir.MakeDir("tmp");
  const char* old_tmp = std::getenv("TMPDIR");
  const std::optional<std::string> saved_tmp = old_tmp ? std::optional<std::string>(old_tmp) : std::nullopt;
  ::setenv("TMPDIR", scratch.c_str(), 1);

  SharedText out_text, err_text;
  std::ostream out(&out_text), err(&err_text);
  int status = -1;
  std::thread serve([&] { status = cli::RunCli({"serve", book, "--no-browser", "--port", "0"}, out, err); });

  ASSERT_TRUE(out_text.WaitFor([](const std::string& t) { return t.find('\n') != std::string::npos; }, 30s))
      << err_text.Text();
  const std::string url = out_text.Text().substr(0, out_text.Text().find('\n'));
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  const unsigned port = static_cast<unsigned>(std::stoul(url.substr(17)));
  const std::string entry = url.substr(url.find('/', 17));

  // The first address trades its token for the session's cookie.
  const Reply first = Fetch(port, "GET", entry);
  EXPECT_EQ(first.status, 200);
  const std::string cookie = CookieOf(first);
  ASSERT_FALSE(cookie.empty()) << first.headers;
  EXPECT_EQ(Fetch(port, "GET", "/book/index.htm", cookie).body, "<title>Home</title>first");
  EXPECT_EQ(Fetch(port, "GET", "/book/index.htm").status, 403);

  // A changed page is served rebuilt, to the same session.
  dir.Write("book/index.htm", "<title>Home</title>second");
  EXPECT_TRUE(ServedSoon(port, "/book/index.htm", cookie, "<title>Home</title>second"));
  // So is a page added.
  dir.Write("book/three.htm", "<title>Three</title>three");
  EXPECT_TRUE(ServedSoon(port, "/book/three.htm", cookie, "<title>Three</title>three"));

  // Without a single page the book cannot be built: the terminal says so,
  // the pages are told, and the last good book stays served.
  for (const char* page : {"index.htm", "two.htm", "three.htm"}) fs::remove(book + page);
  EXPECT_TRUE(err_text.WaitFor([](const std::string& t) { return t.find("the rebuild failed: No pages") != std::string::npos; },
                               15s))
      << err_text.Text();
  EXPECT_EQ(Fetch(port, "GET", "/book/two.htm", cookie).body, "<title>Two</title>two");
  {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const std::string request = Request(port, "GET", "/api/live", cookie);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string events;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (events.find("No pages to build") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) events.append(buffer, static_cast<std::size_t>(n));
      if (n == 0) break;
    }
    ::close(fd);
    EXPECT_NE(events.find("event: book\ndata: {\"error\":\"No pages to build"), std::string::npos) << events;
  }

  // Mended, it is rebuilt again.
  dir.Write("book/index.htm", "<title>Home</title>mended");
  EXPECT_TRUE(ServedSoon(port, "/book/index.htm", cookie, "<title>Home</title>mended"));

  // The reader's Exit ends serve, which leaves nothing behind.
  EXPECT_EQ(Fetch(port, "POST", "/api/exit", cookie).status, 200);
  serve.join();
  EXPECT_EQ(status, 0) << err_text.Text();
  EXPECT_TRUE(fs::is_empty(scratch));
  if (saved_tmp) ::setenv("TMPDIR", saved_tmp->c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(Serve, WhatCannotBeServedFailsAtOnce) {
  TempDir dir;
  const std::string empty = dir.MakeDir("empty");
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunCli({"serve", dir.Path() + "nowhere"}, out, err), 1);
  EXPECT_NE(err.str().find("does not exist"), std::string::npos) << err.str();
  EXPECT_EQ(cli::RunCli({"serve", empty}, out, err), 1);
  EXPECT_NE(err.str().find("No pages to build"), std::string::npos) << err.str();
  EXPECT_EQ(cli::RunCli({"serve", empty, "--port", "http"}, out, err), 2);
  EXPECT_EQ(cli::RunCli({"serve"}, out, err), 2);
}

}  // namespace
}  // namespace bookloom
