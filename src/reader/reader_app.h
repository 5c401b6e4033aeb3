#pragma once
// What the reader answers to each request, apart from any socket: the
// security checks, the book's members, the embedded user interface and the
// reader's commands. The server (server.h) runs it over HTTP.
#include <atomic>
#include <chrono>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/appearance/skin_geometry.h"

namespace bookloom::reader {

class Book;
class ReaderState;
class SearchIndex;
struct Member;
class MemberPieces;
class MemberStore;

struct HttpRequest {
  std::string method;  // as sent: "GET", "HEAD", "POST", ...
  std::string target;  // path and query
  std::string host;
  std::string cookie;
  std::string origin;
  std::string accept_encoding;
  std::string range;
  std::string if_range;
  std::string if_none_match;
  // What the browser fetches the address for (Sec-Fetch-Dest): "document"
  // for a window of its own, "iframe" for a frame, empty when not told.
  std::string fetch_dest;
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
  std::string body;
};

struct HttpReply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // The body: bytes owned by owner (or static), sent for GET, left out for HEAD.
  std::shared_ptr<const void> owner;
  std::string_view body;
  // Instead of body: a large member, read piece by piece as the socket takes
  // it (its size is the Content-Length).
  std::shared_ptr<MemberPieces> pieces;
  bool close = false;  // close the connection after this reply
  bool live = false;   // the event stream of an open page (/api/live)
  // Work that may take long (a search): the server runs it on threads of
  // its own, beside those that serve pages, and sends the reply it gives.
  std::function<HttpReply()> later;

  void Header(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
  // Sets a body the reply owns.
  void OwnBody(std::string text);
};

struct ReaderAppOptions {
  unsigned port = 0;
  // The secret of the first address, good for one use: it is traded for
  // the session's cookie.
  std::string token;
  // The cookie's value, another secret; a fresh one when empty.
  std::string session;
  // The first answer of /api/contents holds whole levels of the tree from
  // the top while they come to at most this many nodes (the top level
  // always); deeper groups are fetched as they are opened.
  std::size_t contents_budget = 2000;
};

class ReaderApp {
 public:
  static constexpr std::uint64_t kMaxPostBody = 16 * 1024;
  static constexpr std::size_t kMaxSearchResults = 100;
  // The most bytes one range reply carries.
  static constexpr std::uint64_t kMaxRangeReply = 8u << 20;
  // The longest a search looks at pages before it answers with what it has.
  static constexpr std::chrono::milliseconds kSearchTime{1500};

  ReaderApp(Book& book, ReaderState& state, SearchIndex& index, ReaderAppOptions options);

  // The checks that run on the request line and headers alone, before any
  // body is read: Host, then the token or its cookie, then method and body
  // size. A reply means the request is refused (and the connection closed).
  std::optional<HttpReply> Screen(const HttpRequest& request) const;
  // The answer to a request that passed Screen.
  HttpReply Handle(const HttpRequest& request);

  // The cookie that carries the session: its name holds the port, since
  // browsers keep cookies per host and not per port.
  std::string CookieName() const;
  // Apps that serve one reader in turn (a book replaced while it is read)
  // share whether the token was used; set before the app serves.
  void ShareEntry(std::shared_ptr<std::atomic<bool>> used) { entry_used_ = std::move(used); }
  // The first address, with the token: "http://127.0.0.1:PORT/?t=TOKEN".
  // It opens the book once; afterwards only the cookie does.
  std::string EntryUrl() const;

  // Called when the UI asks the reader to end.
  std::function<void()> on_exit;
  // Opens an address outside the book (OutsideAddress) with the system's
  // browser or mail program; false when that cannot be started.
  std::function<bool(const std::string&)> open_address;
  // The least time between two addresses opened: a page's script cannot
  // flood the desktop with windows.
  static constexpr std::chrono::milliseconds kOpenInterval{700};
  // Called once, when the first address has been used (the page that led
  // the browser there has served its purpose).
  std::function<void()> on_entry_used;
  // Called when the search index is wanted: the UI's first page is on show
  // (POST /api/shown), or a search or the keyword index was asked for.
  std::function<void()> on_index_wanted;

 private:
  struct Route;
  static std::span<const Route> Routes();
  // "/": the entry address, then the UI's page.
  HttpReply Entry(const HttpRequest& request, std::string_view query);
  // A member of the pages (under "/book/") or of the settings archive
  // (under "/res/"), rest being its path.
  HttpReply ServeBookMember(const HttpRequest& request, std::string_view rest, bool pages);
  // The page shown in the frame for an address of the book that is not in
  // it: the address, in the reader's texts, with a way back.
  HttpReply NotFoundPage(std::string_view rest);
  // The page shown for a member that fails its check, in the reader's look.
  HttpReply DamagedPage(std::string_view name, std::string_view reason);
  HttpReply OpenOutside(const std::string& address);
  HttpReply ServeMember(const HttpRequest& request, MemberStore& store, const Member& member);
  HttpReply ServeEmbedded(const HttpRequest& request, std::string_view key);
  HttpReply BookJson();
  // The contents, a group at a time (contents_budget).
  HttpReply ContentsJson(std::string_view query);
  // Indices of the contents nodes that open a page of the book, in order.
  const std::vector<std::size_t>& PageNodes();
  // query: q (the search), offset, limit, prefix=1 while the last word is typed.
  HttpReply SearchJson(std::string_view query);
  // query: q, prefix and page: what to highlight in that page.
  HttpReply MarksJson(std::string_view query);
  HttpReply IndexJson();
  HttpReply SkinLayout(std::string_view query);
  HttpReply Command(const HttpRequest& request, std::string_view path);
  // The charset of a text member, worked out from its content once.
  std::string CharsetOf(MemberStore& store, const Member& member);

  Book& book_;
  ReaderState& state_;
  SearchIndex& index_;
  ReaderAppOptions options_;
  std::shared_ptr<std::atomic<bool>> entry_used_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<ThemeMetrics> skin_;
  std::mutex open_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_open_;  // guarded by open_mutex_
  std::once_flag page_nodes_once_;
  std::vector<std::size_t> page_nodes_;
  std::mutex charset_mutex_;
  std::unordered_map<const Member*, std::string> charsets_;
};

// The value of name in a query string ("q=a+b&x=1"), percent-decoded, "+"
// read as a blank.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

// A fresh random token of 32 hexadecimal digits.
std::string MakeToken();

}  // namespace bookloom::reader
