// The reader's server over a real socket: what a client receives of large
// members.
#include "reader/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "book_builder.h"
#include "reader/book.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct RawReply {
  std::string header;
  std::string body;
  std::uint64_t content_length = 0;
};

// Serves the book at path on a free port until destroyed.
class ServedBook {
 public:
  explicit ServedBook(const std::string& path) : book_(path), state_("") {
    ServerOptions options;
    options.port = 0;
    options.threads = 2;
    port_ = server_.Listen(options);
    app_ = std::make_unique<ReaderApp>(book_, state_, index_,
                                       ReaderAppOptions{port_, "entry-secret-of-the-first-address", kToken});
    thread_ = std::thread([this] { server_.Run(*app_); });
  }
  ~ServedBook() {
    server_.Stop();
    thread_.join();
  }

  // A connection to the server that has sent nothing yet; -1 when none
  // could be made. Reads on it give up after five seconds.
  int Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // One request on a connection of its own, read until the server ends it.
  RawReply Fetch(const std::string& method, const std::string& target) {
    const int fd = Connect();
    EXPECT_GE(fd, 0);
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nCookie: bookloom_" +
                                std::to_string(port_) + "=" + kToken + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string all;
    char buffer[64 * 1024];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    RawReply reply;
    const auto end = all.find("\r\n\r\n");
    if (end == std::string::npos) return reply;
    reply.header = all.substr(0, end + 2);
    reply.body = all.substr(end + 4);
    const auto field = reply.header.find("Content-Length: ");
    if (field != std::string::npos) reply.content_length = std::stoull(reply.header.substr(field + 16));
    return reply;
  }

  // What a client that keeps nothing of the body receives: the status line,
  // the Content-Length and the count and CRC of the body's bytes.
  struct Counted {
    std::string status;
    std::uint64_t content_length = 0;
    std::uint64_t received = 0;
    std::uint32_t crc = 0;
  };
  Counted FetchCounted(const std::string& target, bool accept_deflate) {
    Counted counted;
    const int fd = Connect();
    if (fd < 0) return counted;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nCookie: bookloom_" + std::to_string(port_) + "=" + kToken +
                                (accept_deflate ? "\r\nAccept-Encoding: deflate" : "") + "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string header;
    bool in_body = false;
    char buffer[64 * 1024];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      std::string_view got(buffer, static_cast<std::size_t>(n));
      if (!in_body) {
        header.append(got);
        const auto end = header.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        in_body = true;
        got = std::string_view(header).substr(end + 4);
        counted.status = header.substr(0, header.find("\r\n"));
        const auto field = header.find("Content-Length: ");
        if (field != std::string::npos) counted.content_length = std::stoull(header.substr(field + 16));
      }
      counted.crc = static_cast<std::uint32_t>(
          crc32(counted.crc, reinterpret_cast<const Bytef*>(got.data()), static_cast<uInt>(got.size())));
      counted.received += got.size();
      if (!header.empty() && in_body) header.clear(), header.shrink_to_fit();
    }
    ::close(fd);
    return counted;
  }

  Book& TheBook() { return book_; }
  unsigned Port() const { return port_; }
  int WaitingSearches() const { return server_.WaitingSearches(); }

 private:
  Book book_;
  ReaderState state_;
  SearchIndex index_;
  ReaderServer server_;
  unsigned port_ = 0;
  std::unique_ptr<ReaderApp> app_;
  std::thread thread_;
};

std::string LargeContent() {
  std::string big(MemberStore::kDirectReadSize + 3 * MemberStore::kPieceSize / 2, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  return big;
}

Bytes LargeBook(const std::string& content) {
  return testing::BuildBook({}, {{"film.mp4", content}}, "", TFileCompressionLevel::fcNone);
}

TEST(ReaderServer, streams_a_large_raw_member_whole) {
  bookloom::testing::TempDir dir;
  const std::string big = LargeContent();
  const Bytes bytes = LargeBook(big);
  ServedBook served(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  ASSERT_FALSE(served.TheBook().Pages().Find("film.mp4")->deflated);
  for (int round = 0; round < 2; ++round) {  // checked on the way, then known to be sound
    SCOPED_TRACE(round);
    const RawReply reply = served.Fetch("GET", "/book/film.mp4");
    EXPECT_EQ(reply.header.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.content_length, big.size());
    EXPECT_TRUE(reply.body == big) << reply.body.size() << " bytes received";
  }
  const RawReply head = served.Fetch("HEAD", "/book/film.mp4");
  EXPECT_EQ(head.content_length, big.size());
  EXPECT_TRUE(head.body.empty());
}

TEST(ReaderServer, a_damaged_large_raw_member_never_arrives_whole) {
  bookloom::testing::TempDir dir;
  const std::string big = LargeContent();
  Bytes bytes = LargeBook(big);
  std::uint32_t data_offset = 0;
  {
    Book sound(dir.Write("sound", std::string(bytes.begin(), bytes.end())));
    data_offset = sound.Pages().Find("film.mp4")->data_offset;
  }
  // One byte of the member changed, and a fresh trailer CRC, so that only
  // the member's own CRC can tell.
  bytes[data_offset + big.size() / 2] ^= 0x40;
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 36)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  ServedBook served(dir.Write("book", std::string(bytes.begin(), bytes.end())));

  // Found out before the header: the reply says so in full, rather than
  // promising the member and stopping short.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const RawReply reply = served.Fetch("GET", "/book/film.mp4");
    EXPECT_EQ(reply.header.substr(0, 12), "HTTP/1.1 500");
    EXPECT_EQ(reply.content_length, reply.body.size());
    EXPECT_NE(reply.body.find("The book is damaged"), std::string::npos);
    EXPECT_NE(reply.body.find("film.mp4"), std::string::npos);
  }
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t MemoryField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

// Hands freed memory back and starts the peak afresh from what is resident.
void ResetPeakMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
  std::ofstream("/proc/self/clear_refs") << "5";
}

TEST(ReaderServer, a_large_deflated_page_costs_little_memory_however_many_clients_fetch_it) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed blocks back and map shadow memory: resident
  // sizes then say nothing about the server's buffers.
  GTEST_SKIP() << "resident memory is not the program's own under a sanitizer";
#endif
  bookloom::testing::TempDir dir;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::string path;
  {
    const std::string page = testing::Prose(24u << 20);
    size = page.size();
    crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(page.data()), static_cast<uInt>(page.size())));
    const Bytes bytes = testing::BuildBook({}, {{"long.txt", page}}, "", TFileCompressionLevel::fcFastest);
    path = dir.Write("book", std::string(bytes.begin(), bytes.end()));
  }
  ServedBook served(path);
  const Member& member = *served.TheBook().Pages().Find("long.txt");
  ASSERT_TRUE(member.deflated);
  ResetPeakMemory();
  const std::uint64_t before = MemoryField("VmRSS");

  constexpr int kClients = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int round = 0; round < 3; ++round) {
        const bool deflate = (c + round) % 2 == 0;
        const auto got = served.FetchCounted("/book/long.txt", deflate);
        const bool right = got.status == "HTTP/1.1 200 OK" && got.received == got.content_length &&
                           (deflate ? got.received == member.stored_size : got.received == size && got.crc == crc);
        if (!right) ++wrong;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(wrong.load(), 0);
  const std::uint64_t peak = MemoryField("VmHWM");
  ResetPeakMemory();
  const std::uint64_t after = MemoryField("VmRSS");
  // Each client costs a few buffers, never the page.
  EXPECT_LT(peak - before, std::uint64_t{32} << 20) << "peak grew by " << ((peak - before) >> 20) << " MiB";
  EXPECT_LT(after, before + (std::uint64_t{8} << 20)) << "kept " << ((after - before) >> 20) << " MiB";
}

TEST(ReaderServer, idle_connections_without_the_cookie_do_not_lock_readers_out) {
  bookloom::testing::TempDir dir;
  const Bytes bytes = testing::BuildBook({}, {{"index.htm", "<p>hello</p>"}});
  ServedBook served(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  // More idle connections than the server keeps, none of which ever shows
  // the token or the cookie.
  std::vector<int> idle;
  for (std::size_t i = 0; i < ReaderServer::kMaxConnections + 72; ++i) {
    const int fd = served.Connect();
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all of them accepted
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto start = std::chrono::steady_clock::now();
    const RawReply reply = served.Fetch("GET", "/book/index.htm");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.header.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.body, "<p>hello</p>");
    EXPECT_LT(took, std::chrono::seconds(1));
  }
  for (const int fd : idle) ::close(fd);
}

TEST(ReaderServer, idle_connections_of_the_book_itself_do_not_lock_a_new_page_out) {
  bookloom::testing::TempDir dir;
  const Bytes bytes = testing::BuildBook({}, {{"index.htm", "<p>hello</p>"}});
  ServedBook served(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  // More connections than the server keeps, each of which showed the cookie
  // and stays open, idle, for its next request.
  std::vector<int> kept;
  for (std::size_t i = 0; i < ReaderServer::kMaxConnections + 16; ++i) {
    const int fd = served.Connect();
    ASSERT_GE(fd, 0) << "connection " << i;
    kept.push_back(fd);
    const std::string request = "GET /book/index.htm HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.Port()) +
                                "\r\nCookie: bookloom_" + std::to_string(served.Port()) + "=" + kToken + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[4096];
    while (got.find("<p>hello</p>") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      ASSERT_GT(n, 0) << "connection " << i << " got no reply";
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  const RawReply reply = served.Fetch("GET", "/book/index.htm");
  EXPECT_EQ(reply.header.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(reply.body, "<p>hello</p>");
  for (const int fd : kept) ::close(fd);
}

TEST(ReaderServer, a_page_is_never_queued_behind_searches) {
  bookloom::testing::TempDir dir;
  const Bytes bytes = testing::BuildBook({}, {{"index.htm", "<p>hello</p>"}});
  // The index is never built, so that every search waits for it a while.
  ServedBook served(dir.Write("book", std::string(bytes.begin(), bytes.end())));
  constexpr int kSearches = ReaderServer::kMaxWaitingSearches + 4;
  std::atomic<int> answered{0};
  std::vector<int> search_order(kSearches, 0);
  std::vector<std::string> search_status(kSearches);
  std::vector<std::thread> clients;
  for (int i = 0; i < kSearches; ++i) {
    clients.emplace_back([&, i] {
      const RawReply reply = served.Fetch("GET", "/api/search?q=hello");
      search_status[static_cast<std::size_t>(i)] = reply.header.substr(9, 3);
      search_order[static_cast<std::size_t>(i)] = ++answered;
    });
  }
  // Every search has been taken up before the page is asked for.
  while (served.WaitingSearches() < ReaderServer::kMaxWaitingSearches) std::this_thread::yield();
  const RawReply page = served.Fetch("GET", "/book/index.htm");
  const int page_order = ++answered;
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(page.body, "<p>hello</p>");
  int busy = 0;
  for (int i = 0; i < kSearches; ++i) {
    const std::string& status = search_status[static_cast<std::size_t>(i)];
    if (status == "503") {
      ++busy;
    } else {
      EXPECT_EQ(status, "200");
      EXPECT_GT(search_order[static_cast<std::size_t>(i)], page_order) << "a search answered before the page";
    }
  }
  // Those beyond the searches that may wait are told to come back.
  EXPECT_EQ(busy, kSearches - ReaderServer::kMaxWaitingSearches);
}

}  // namespace
}  // namespace bookloom::reader
