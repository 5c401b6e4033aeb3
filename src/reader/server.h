#pragma once
// The reader's HTTP server: Boost.Beast over Asio on 127.0.0.1 only, with a
// small fixed pool of threads, header and body limits, keep-alive and
// TCP_NODELAY. It hands every request to ReaderApp and watches the event
// streams of open pages, so that it ends a short while after the last page
// was closed.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace bookloom::reader {

class ReaderApp;

struct ServerOptions {
  // An exact port (0: any free one); without it preferred_port and the ports
  // after it are tried, then any free one.
  std::optional<unsigned> port;
  unsigned preferred_port = 0;
  int threads = 4;
  // The server ends this long after the last open page went away...
  std::chrono::milliseconds idle_exit{std::chrono::seconds(10)};
  // ...and, when set, when no page opened within this time of the start.
  std::optional<std::chrono::milliseconds> startup_grace;
};

// The stable port of a book: its identity mapped into 20000..60000.
unsigned PreferredPort(std::uint32_t book_identity);

class ReaderServer {
 public:
  static constexpr std::size_t kHeaderLimit = 16 * 1024;
  static constexpr std::size_t kMaxConnections = 128;
  // Threads for searches, beside the pool that serves pages, and how many
  // searches may wait for them before more are answered "busy".
  static constexpr int kSearchThreads = 2;
  static constexpr int kMaxWaitingSearches = 8;

  ReaderServer();
  ~ReaderServer();
  ReaderServer(const ReaderServer&) = delete;
  ReaderServer& operator=(const ReaderServer&) = delete;

  // Binds and listens; returns the port. Raises bookloom::Error when no port
  // can be had (or the exact one is taken).
  unsigned Listen(const ServerOptions& options);
  // Serves app until Stop, SIGINT or SIGTERM, or the idle rules of the
  // options end it. Blocks; the calling thread is one of the pool.
  void Run(ReaderApp& app);
  // The same for an app that may be replaced while it serves.
  void Run(std::shared_ptr<ReaderApp> app);
  // Answers the requests that come from now on with app; those under way
  // end with the one they started with, which lives until they are done.
  void Replace(std::shared_ptr<ReaderApp> app);
  // Sends "event: EVENT" with data to every open page's event stream; a
  // sticky event is also sent to every page that opens one later, until the
  // next Notify.
  void Notify(std::string_view event, std::string_view data, bool sticky = false);
  // Ends Run; safe from any thread, also before Run.
  void Stop();
  // Ends Run after a moment, so that the reply under way still goes out.
  void StopSoon();
  // Searches taken up and not yet answered.
  int WaitingSearches() const;
  // Whether the end of the last open page ends the server (the default).
  // Off while the window is a browser process the reader watches itself:
  // then the process's end is the window's, whatever its pages do.
  void SetIdleExit(bool on);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace bookloom::reader
