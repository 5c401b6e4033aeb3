#include "reader/server.h"

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/error.h"
#include "reader/book.h"
#include "reader/program_name.h"
#include "reader/reader_app.h"

namespace bookloom::reader {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr auto kReadTimeout = std::chrono::seconds(30);    // a request's header and body, and keep-alive idling
// The same for a connection that has not yet shown the token or its cookie:
// anybody on the machine can open such connections, so they get little time.
constexpr auto kStrangerReadTimeout = std::chrono::seconds(5);
constexpr auto kWriteTimeout = std::chrono::seconds(120);  // a reply, or one piece of a streamed one
constexpr auto kPingInterval = std::chrono::seconds(15);   // keeps an idle event stream alive
constexpr unsigned kFirstPort = 20000;
constexpr unsigned kLastPort = 60000;
constexpr int kPortsTried = 64;

class Session;

}  // namespace

unsigned PreferredPort(std::uint32_t book_identity) { return kFirstPort + book_identity % (kLastPort - kFirstPort + 1); }

struct ReaderServer::Core : std::enable_shared_from_this<ReaderServer::Core> {
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::strand<net::io_context::executor_type> strand{net::make_strand(ioc)};
  net::steady_timer idle_timer{strand};
  net::steady_timer stop_timer{strand};
  // Taken from the moment the server exists, so that a SIGTERM sent as soon
  // as the address is printed is queued for Run instead of killing the
  // process outright.
  net::signal_set signals{ioc, SIGINT, SIGTERM};
  ServerOptions options;
  // What answers the requests; Replace swaps it while requests are under
  // way, each of which keeps the one it started with.
  std::mutex app_mutex;
  std::shared_ptr<ReaderApp> app;
  std::shared_ptr<ReaderApp> App() {
    std::lock_guard lock(app_mutex);
    return app;
  }
  // The open pages' event streams, and the event a page that opens one is
  // told at once (the last sticky one; empty when none).
  std::mutex live_mutex;
  std::list<std::weak_ptr<Session>> live_sessions;
  std::string sticky_event;
  int live = 0;          // open event streams; guarded by strand
  bool ever_live = false;
  bool idle_exit = true;  // guarded by strand
  std::atomic<std::size_t> connections{0};
  std::atomic<bool> stopped{false};
  // Searches run here, so that no page waits behind one.
  net::thread_pool searches{ReaderServer::kSearchThreads};
  std::atomic<int> waiting_searches{0};
  // The connections that may be closed to make room for a new one when
  // every slot is taken, each list oldest first: those that have not shown
  // the token or the cookie, then those that showed it and wait idle for
  // their next request, then the event streams of open pages (a page opens
  // its stream again at once). Idle strangers, or the book's own idle
  // connections, can so never keep a new page load out.
  enum class Standing { kStranger, kIdle, kLive, kBusy };
  std::mutex standing_mutex;
  std::list<std::weak_ptr<Session>> strangers;
  std::list<std::weak_ptr<Session>> idle;
  std::list<std::weak_ptr<Session>> live_streams;

  std::list<std::weak_ptr<Session>>* ListOf(Standing standing) {
    switch (standing) {
      case Standing::kStranger: return &strangers;
      case Standing::kIdle: return &idle;
      case Standing::kLive: return &live_streams;
      case Standing::kBusy: break;
    }
    return nullptr;
  }
  // Closes the connection that can best be spared; false when none can.
  bool EvictOne();

  void Accept();
  void LiveOpened() {
    net::post(strand, [self = shared_from_this()] {
      ++self->live;
      self->ever_live = true;
      self->idle_timer.cancel();
    });
  }
  void LiveClosed() {
    net::post(strand, [self = shared_from_this()] {
      if (--self->live > 0) return;
      self->StartIdleTimer();
    });
  }
  // On the strand.
  void StartIdleTimer() {
    if (!idle_exit || live > 0) return;
    idle_timer.expires_after(options.idle_exit);
    idle_timer.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec && self->live == 0 && self->idle_exit) self->Stop();
    });
  }
  void Stop() {
    stopped = true;
    ioc.stop();
  }
};

namespace {

using Core = ReaderServer::Core;

HttpRequest ToRequest(const http::request_parser<http::empty_body>& parser) {
  const auto& req = parser.get();
  HttpRequest out;
  out.method = std::string(req.method_string());
  out.target = std::string(req.target());
  auto field = [&](http::field name) { return std::string(req[name]); };
  out.host = field(http::field::host);
  out.cookie = field(http::field::cookie);
  out.origin = field(http::field::origin);
  out.accept_encoding = field(http::field::accept_encoding);
  out.range = field(http::field::range);
  out.if_range = field(http::field::if_range);
  out.if_none_match = field(http::field::if_none_match);
  out.fetch_dest = std::string(req["Sec-Fetch-Dest"]);
  if (const auto length = parser.content_length()) out.content_length = *length;
  out.chunked = parser.chunked();
  // Several Host or Cookie fields make the request ambiguous: refuse it by
  // making the Host unmatchable.
  if (req.count(http::field::host) != 1) out.host.clear();
  return out;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<Core> core) : stream_(std::move(socket)), core_(std::move(core)) {}
  ~Session() {
    Stand(Core::Standing::kBusy);
    --core_->connections;
  }

  void Start() { ReadHeader(); }

  // Closes the connection from any thread, unless by the time the close
  // runs it is no longer one that may be spared (it started a request).
  void Evict() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->trusted_ || self->waiting_ || self->live_) self->Close();
    });
  }

 private:
  friend struct ReaderServer::Core;

  // Puts the connection on the core's list for standing (taking it off the
  // one it was on); kBusy lists it nowhere.
  void Stand(Core::Standing standing) {
    std::lock_guard lock(core_->standing_mutex);
    if (listed_) core_->ListOf(standing_)->erase(place_);
    listed_ = false;
    standing_ = standing;
    if (auto* list = core_->ListOf(standing)) {
      list->push_back(weak_from_this());
      place_ = std::prev(list->end());
      listed_ = true;
    }
  }

  void ReadHeader() {
    waiting_ = true;
    Stand(trusted_ ? Core::Standing::kIdle : Core::Standing::kStranger);
    header_parser_.emplace();
    header_parser_->header_limit(ReaderServer::kHeaderLimit);
    // The body's size is judged by ReaderApp::Screen once the header is in,
    // after the Host; the limit applies when the body is read.
    header_parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());
    stream_.expires_after(trusted_ ? std::chrono::steady_clock::duration(kReadTimeout) : kStrangerReadTimeout);
    http::async_read_header(stream_, buffer_, *header_parser_,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(error_code ec) {
    waiting_ = false;
    if (ec) {
      if (ec == http::error::header_limit) return Refuse(431, "Request header too large\n");
      if (ec != http::error::end_of_stream && ec != net::error::operation_aborted && ec != beast::error::timeout &&
          ec != net::error::connection_reset && ec != net::error::eof)
        return Refuse(400, "Bad request\n");
      return Close();
    }
    request_ = ToRequest(*header_parser_);
    version_ = header_parser_->get().version();
    keep_alive_ = header_parser_->get().keep_alive();
    head_ = request_.method == "HEAD";
    // The app of this request stays alive until its reply is out, even when
    // the book is replaced meanwhile.
    app_ = core_->App();
    if (auto refusal = app_->Screen(request_)) return Send(std::move(*refusal));
    trusted_ = true;
    Stand(Core::Standing::kBusy);
    if (header_parser_->is_done()) return Dispatch();
    body_parser_.emplace(std::move(*header_parser_));
    body_parser_->body_limit(ReaderApp::kMaxPostBody);
    http::async_read(stream_, buffer_, *body_parser_,
                     [self = shared_from_this()](error_code body_ec, std::size_t) { self->OnBody(body_ec); });
  }

  void OnBody(error_code ec) {
    if (ec) {
      if (ec == http::error::body_limit) return Refuse(413, "Request too large\n");
      return Close();
    }
    request_.body = std::move(body_parser_->get().body());
    Dispatch();
  }

  void Dispatch() {
    HttpReply reply = app_->Handle(request_);
    if (reply.live) return StartLive();
    if (reply.later) return RunLater(std::move(reply.later));
    Send(std::move(reply));
  }

  // Runs work on the search threads and sends its reply from here when it
  // is done; with too many waiting already, the client is asked to come
  // back shortly.
  void RunLater(std::function<HttpReply()> work) {
    if (core_->waiting_searches.fetch_add(1) >= ReaderServer::kMaxWaitingSearches) {
      --core_->waiting_searches;
      HttpReply busy;
      busy.status = 503;
      busy.Header("Content-Type", "text/plain; charset=utf-8");
      busy.Header("Cache-Control", "no-store");
      busy.Header("Retry-After", "1");
      busy.OwnBody("Busy: too many searches at once\n");
      return Send(std::move(busy));
    }
    net::post(core_->searches, [self = shared_from_this(), work = std::move(work)] {
      auto reply = std::make_shared<HttpReply>(work());
      --self->core_->waiting_searches;
      net::post(self->stream_.get_executor(), [self, reply] { self->Send(std::move(*reply)); });
    });
  }

  void Refuse(unsigned status, std::string text) {
    HttpReply reply;
    reply.status = status;
    reply.close = true;
    reply.Header("Content-Type", "text/plain; charset=utf-8");
    reply.OwnBody(std::move(text));
    version_ = version_ == 0 ? 11 : version_;
    Send(std::move(reply));
  }

  template <class Response>
  void Fill(Response& res, const HttpReply& reply, bool keep_alive) {
    res.version(version_);
    res.result(static_cast<http::status>(reply.status));
    res.set(http::field::server, "bookloom-reader");
    for (const auto& [name, value] : reply.headers) res.insert(name, value);
    res.keep_alive(keep_alive);
  }

  void Send(HttpReply reply) {
    const bool keep_alive = keep_alive_ && !reply.close;
    const bool no_body = head_ || reply.status == 304 || reply.status == 204;
    stream_.expires_after(kWriteTimeout);
    auto done = [self = shared_from_this(), keep_alive, owner = reply.owner](error_code ec, std::size_t) {
      if (ec || !keep_alive) return self->Close();
      self->ReadHeader();
    };
    const std::uint64_t length = reply.pieces ? reply.pieces->Size() : reply.body.size();
    if (no_body) {
      auto res = std::make_shared<http::response<http::empty_body>>();
      Fill(*res, reply, keep_alive);
      if (reply.status != 304 && reply.status != 204) res->content_length(length);
      http::async_write(stream_, *res, [res, done](error_code ec, std::size_t n) { done(ec, n); });
      return;
    }
    if (reply.pieces) return SendPieces(reply, keep_alive);
    auto res = std::make_shared<http::response<http::span_body<const char>>>();
    Fill(*res, reply, keep_alive);
    res->body() = http::span_body<const char>::value_type(reply.body.data(), reply.body.size());
    res->prepare_payload();
    http::async_write(stream_, *res, [res, done](error_code ec, std::size_t n) { done(ec, n); });
  }

  // A large member goes out one piece at a time, each read when the socket
  // has taken the last one, so that a reply costs one piece of memory however
  // large the member is.
  struct Streamed {
    http::response<http::buffer_body> response;
    std::optional<http::response_serializer<http::buffer_body>> serializer;
    std::shared_ptr<MemberPieces> pieces;
    std::vector<std::uint8_t> piece;
    bool keep_alive = false;
  };

  void SendPieces(const HttpReply& reply, bool keep_alive) {
    auto streamed = std::make_shared<Streamed>();
    Fill(streamed->response, reply, keep_alive);
    streamed->response.content_length(reply.pieces->Size());
    streamed->response.body().data = nullptr;
    streamed->response.body().more = true;
    streamed->serializer.emplace(streamed->response);
    streamed->pieces = reply.pieces;
    streamed->piece.resize(MemberStore::kPieceSize);
    streamed->keep_alive = keep_alive;
    http::async_write_header(stream_, *streamed->serializer,
                             [self = shared_from_this(), streamed](error_code ec, std::size_t) {
                               if (ec) return self->Close();
                               self->WritePiece(streamed);
                             });
  }

  void WritePiece(const std::shared_ptr<Streamed>& streamed) {
    std::size_t n = 0;
    try {
      n = streamed->pieces->Next(streamed->piece.data(), streamed->piece.size());
    } catch (const std::exception& error) {
      // A damaged member, found out with the header gone: ending the
      // connection short of its Content-Length is all that tells the client.
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), error.what());
      return Close();
    }
    auto& body = streamed->response.body();
    body.data = n == 0 ? nullptr : streamed->piece.data();
    body.size = n;
    body.more = streamed->pieces->Left() > 0;
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *streamed->serializer, [self = shared_from_this(), streamed](error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->Close();
      if (!streamed->serializer->is_done()) return self->WritePiece(streamed);
      if (!streamed->keep_alive) return self->Close();
      self->ReadHeader();
    });
  }

  // The event stream of an open page: its end tells that the page is gone.
  void StartLive() {
    live_ = true;
    Stand(Core::Standing::kLive);
    app_.reset();  // a stream outlives any book it was opened on
    core_->LiveOpened();
    stream_.expires_never();
    std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\nretry: 1000\n\n";
    {
      std::lock_guard lock(core_->live_mutex);
      core_->live_sessions.push_back(weak_from_this());
      header += core_->sticky_event;
    }
    Write(std::move(header));
    Ping();
    WatchClose();
  }

  // Sends text on the event stream after what is already on its way; runs
  // on the session's strand.
  void Write(std::string text) {
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) WriteNext();
  }

  void WriteNext() {
    net::async_write(stream_, net::buffer(outbox_.front()), [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return self->Close();
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->WriteNext();
    });
  }

 public:
  // An event for the page, from any thread.
  void Tell(std::string event) {
    net::post(stream_.get_executor(), [self = shared_from_this(), event = std::move(event)]() mutable {
      if (!self->closed_) self->Write(std::move(event));
    });
  }

 private:
  void Ping() {
    timer_.expires_after(kPingInterval);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (ec) return;
      self->Write(": ping\n\n");
      self->Ping();
    });
  }

  void WatchClose() {
    stream_.async_read_some(net::buffer(sink_), [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return self->Close();
      self->WatchClose();  // a page sends nothing on its stream; ignore it
    });
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    if (live_) core_->LiveClosed();
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Core> core_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> header_parser_;
  std::optional<http::request_parser<http::string_body>> body_parser_;
  HttpRequest request_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool live_ = false;
  bool closed_ = false;
  bool trusted_ = false;  // a request passed the token or cookie check
  bool waiting_ = false;  // waiting for the header of the next request
  // The list the connection is on and its place there while listed_ (all
  // guarded by the core's standing_mutex).
  Core::Standing standing_ = Core::Standing::kBusy;
  std::list<std::weak_ptr<Session>>::iterator place_;
  std::shared_ptr<ReaderApp> app_;   // the app of the request under way
  std::deque<std::string> outbox_;   // event stream text not yet written
  bool listed_ = false;
  net::steady_timer timer_{stream_.get_executor()};
  std::array<char, 256> sink_{};
};

}  // namespace

bool ReaderServer::Core::EvictOne() {
  std::shared_ptr<Session> chosen;
  {
    std::lock_guard lock(standing_mutex);
    for (auto* list : {&strangers, &idle, &live_streams}) {
      // One that cannot be locked is being destroyed and takes itself off.
      for (auto it = list->begin(); it != list->end() && !chosen; ++it) {
        chosen = it->lock();
        if (!chosen) continue;
        chosen->listed_ = false;
        chosen->standing_ = Standing::kBusy;
        list->erase(it);
        break;
      }
      if (chosen) break;
    }
  }
  if (!chosen) return false;
  chosen->Evict();
  return true;
}

void ReaderServer::Core::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [self = shared_from_this()](error_code ec, tcp::socket socket) {
    // Evicted connections are counted until their close has run; the bound
    // of twice the cap holds however fast strangers arrive.
    const std::size_t open = self->connections.load();
    if (ec) {
      if (ec == net::error::operation_aborted || !self->acceptor.is_open()) return;
    } else if (open >= 2 * kMaxConnections || (open >= kMaxConnections && !self->EvictOne())) {
      error_code ignored;
      socket.close(ignored);
    } else {
      error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      ++self->connections;
      std::make_shared<Session>(std::move(socket), self)->Start();
    }
    self->Accept();
  });
}

ReaderServer::ReaderServer() : core_(std::make_shared<Core>()) {}

ReaderServer::~ReaderServer() { Stop(); }

unsigned ReaderServer::Listen(const ServerOptions& options) {
  core_->options = options;
  const auto loopback = net::ip::make_address_v4("127.0.0.1");
  auto try_port = [&](unsigned port) {
    error_code ec;
    tcp::acceptor& acceptor = core_->acceptor;
    if (acceptor.is_open()) acceptor.close(ec);
    acceptor.open(tcp::v4(), ec);
    if (ec) return false;
#ifdef _WIN32
    // Windows lets anyone bind a port marked for reuse, even one somebody
    // listens on; exclusive use keeps the port ours (and a port whose old
    // connections linger is free there anyway).
    acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
#else
    // Lets a restarted reader take its port back while old connections of
    // the last run linger; a port somebody listens on stays refused.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
#endif
    acceptor.bind(tcp::endpoint(loopback, static_cast<unsigned short>(port)), ec);
    if (ec) return false;
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    return !ec;
  };
  bool bound = false;
  if (options.port) {
    bound = try_port(*options.port);
    if (!bound) throw Error("Cannot listen on port " + std::to_string(*options.port));
  } else {
    unsigned port = options.preferred_port < kFirstPort || options.preferred_port > kLastPort ? kFirstPort
                                                                                               : options.preferred_port;
    for (int i = 0; i < kPortsTried && !bound; ++i) {
      bound = try_port(port);
      port = port >= kLastPort ? kFirstPort : port + 1;
    }
    if (!bound) bound = try_port(0);
    if (!bound) throw Error("Cannot listen on any port of 127.0.0.1");
  }
  return core_->acceptor.local_endpoint().port();
}

void ReaderServer::Run(ReaderApp& app) {
  // Not owned: app outlives Run.
  Run(std::shared_ptr<ReaderApp>(std::shared_ptr<ReaderApp>(), &app));
}

void ReaderServer::Replace(std::shared_ptr<ReaderApp> app) {
  std::lock_guard lock(core_->app_mutex);
  core_->app = std::move(app);
}

void ReaderServer::Notify(std::string_view event, std::string_view data, bool sticky) {
  std::string text = "event: " + std::string(event) + "\n";
  // Each line of data is a data line of its own.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = data.find('\n', start);
    text += "data: " + std::string(data.substr(start, end == std::string_view::npos ? end : end - start)) + "\n";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  text += "\n";
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard lock(core_->live_mutex);
    core_->sticky_event = sticky ? text : std::string();
    for (auto it = core_->live_sessions.begin(); it != core_->live_sessions.end();) {
      if (auto session = it->lock()) {
        sessions.push_back(std::move(session));
        ++it;
      } else {
        it = core_->live_sessions.erase(it);
      }
    }
  }
  for (const auto& session : sessions) session->Tell(text);
}

void ReaderServer::Run(std::shared_ptr<ReaderApp> app) {
  Replace(std::move(app));
  if (core_->stopped) return;
  core_->Accept();
  core_->signals.async_wait([core = core_](error_code ec, int) {
    if (!ec) core->Stop();
  });
  net::steady_timer grace(core_->strand);
  if (core_->options.startup_grace) {
    grace.expires_after(*core_->options.startup_grace);
    grace.async_wait([core = core_](error_code ec) {
      if (!ec && !core->ever_live) core->Stop();
    });
  }
  std::vector<std::thread> pool;
  for (int i = 1; i < core_->options.threads; ++i) pool.emplace_back([core = core_] { core->ioc.run(); });
  core_->ioc.run();
  core_->Stop();
  for (std::thread& thread : pool) thread.join();
  core_->searches.stop();
  core_->searches.join();
  error_code ignored;
  core_->acceptor.close(ignored);
}

void ReaderServer::Stop() { core_->Stop(); }

int ReaderServer::WaitingSearches() const { return std::min(core_->waiting_searches.load(), kMaxWaitingSearches); }

void ReaderServer::SetIdleExit(bool on) {
  net::post(core_->strand, [core = core_, on] {
    core->idle_exit = on;
    if (!on) {
      core->idle_timer.cancel();
    } else if (core->ever_live) {
      core->StartIdleTimer();
    }
  });
}

void ReaderServer::StopSoon() {
  net::post(core_->strand, [core = core_] {
    core->stop_timer.expires_after(std::chrono::milliseconds(150));
    core->stop_timer.async_wait([core](error_code ec) {
      if (!ec) core->Stop();
    });
  });
}

}  // namespace bookloom::reader
