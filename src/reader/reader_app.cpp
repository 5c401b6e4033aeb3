#include "reader/reader_app.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

#include "core/appearance/toolbar_commands.h"
#include "core/platform/text.h"
#include "reader/book.h"
#include "reader/codepages.h"
#include "reader/charset.h"
#include "reader/embedded_files.h"
#include "reader/http_rules.h"
#include "reader/icon_slot.h"
#include "reader/program_name.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "reader/search_index.h"
#include "reader/skin.h"

namespace bookloom::reader {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kCloseAboutPage =
    "<!doctype html><meta charset=\"utf-8\"><title>CLOSE</title>"
    "<script>parent.postMessage({bookloom: 'close-about'}, location.origin);</script>";

// What the first address answers once its token is traded: a page that
// goes on to the reader's own page at once.
constexpr std::string_view kEntryPage =
    "<!doctype html><meta charset=\"utf-8\"><title>Opening the book</title>"
    "<script>location.replace('/')</script>"
    "<noscript><meta http-equiv=\"refresh\" content=\"0;url=/\"></noscript>";

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void SecurityHeaders(HttpReply& reply) {
  reply.Header("X-Content-Type-Options", "nosniff");
  reply.Header("X-Frame-Options", "SAMEORIGIN");
  reply.Header("Referrer-Policy", "same-origin");
}

HttpReply TextReply(unsigned status, std::string text, bool close = false) {
  HttpReply reply;
  reply.status = status;
  reply.close = close;
  reply.Header("Content-Type", "text/plain; charset=utf-8");
  reply.Header("Cache-Control", "no-store");
  SecurityHeaders(reply);
  reply.OwnBody(std::move(text));
  return reply;
}

// A reply of the given type and caching, its body still to be set.
HttpReply FixedReply(const char* type, const char* cache) {
  HttpReply reply;
  reply.Header("Content-Type", type);
  reply.Header("Cache-Control", cache);
  SecurityHeaders(reply);
  return reply;
}

// The program icon, from the icon slot (the book's own icon).
HttpReply Favicon() {
  auto icon = std::make_shared<const std::array<std::uint8_t, 22 + kIconImageSize>>(IconSlotAsIconFile());
  HttpReply reply = FixedReply("image/x-icon", "no-cache");
  reply.body = std::string_view(reinterpret_cast<const char*>(icon->data()), icon->size());
  reply.owner = icon;
  return reply;
}

// The event stream the server keeps open.
HttpReply LiveReply() {
  HttpReply reply;
  reply.live = true;
  return reply;
}

HttpReply JsonReply(const Json& json, unsigned status = 200) {
  HttpReply reply;
  reply.status = status;
  reply.Header("Content-Type", "application/json");
  reply.Header("Cache-Control", "no-store");
  SecurityHeaders(reply);
  reply.OwnBody(Dump(json));
  return reply;
}

// A reply made later, off the threads that serve pages; a failure becomes
// the reply that says so.
HttpReply Later(std::function<HttpReply()> work) {
  HttpReply reply;
  reply.later = [work = std::move(work)] {
    try {
      return work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), error.what());
      return TextReply(500, std::string("The book is damaged: ") + error.what() + "\n");
    }
  };
  return reply;
}

std::pair<std::string_view, std::string_view> SplitTarget(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  return {target.substr(0, q), target.substr(q + 1)};
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Paths no route may see, whatever it serves: bad escapes, NUL, "\" and ".."
// segments after decoding.
bool PathAcceptable(std::string_view path) {
  const auto decoded = PercentDecode(path);
  if (!decoded) return false;
  for (const char c : *decoded)
    if (c == '\0' || c == '\\') return false;
  std::size_t start = 0;
  while (start <= decoded->size()) {
    auto end = decoded->find('/', start);
    if (end == std::string::npos) end = decoded->size();
    if (std::string_view(*decoded).substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsCommandPath(std::string_view path) {
  return path == "/api/exit" || path == "/api/state" || path == "/api/bookmarks" || path == "/api/open" ||
         path == "/api/shown";
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ETagOf(const Member& member) {
  char text[32];
  std::snprintf(text, sizeof text, "\"%08x-%x\"", member.crc, member.size);
  return text;
}

// A link as the UI opens it: the member's address plus its fragment.
Json LinkJson(Book& book, const std::string& link) {
  if (link.empty()) return nullptr;
  if (IsExternalLink(link)) return {{"url", link}, {"external", true}};
  const std::string page = LinkPage(link);
  const auto hash = link.find('#');
  const std::string fragment = hash == std::string::npos ? std::string() : link.substr(hash);
  const Member* member = book.Pages().Find(page);
  if (member == nullptr) return {{"missing", link}};
  return {{"url", MemberUrl(member->name) + fragment}, {"page", member->name}};
}

Json ResourceUrl(Book& book, const std::string& name) {
  if (name.empty()) return nullptr;
  const Member* member = book.Settings().Find(name);
  if (member == nullptr) return nullptr;
  std::string path(member->name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return "/res/" + PercentEncodePath(path);
}

}  // namespace

void HttpReply::OwnBody(std::string text) {
  auto owned = std::make_shared<const std::string>(std::move(text));
  body = *owned;
  owner = owned;
}

std::string MakeToken() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t value = random();
    for (int k = 0; k < 8; ++k) token += kHex[(value >> (4 * k)) & 0xF];
  }
  return token;
}

std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    start = end + 1;
    const auto eq = item.find('=');
    if (item.substr(0, eq) != name) continue;
    std::string value(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
    for (char& c : value)
      if (c == '+') c = ' ';
    return PercentDecode(value);
  }
  return std::nullopt;
}

ReaderApp::ReaderApp(Book& book, ReaderState& state, SearchIndex& index, ReaderAppOptions options)
    : book_(book), state_(state), index_(index), options_(std::move(options)) {
  if (options_.session.empty()) options_.session = MakeToken();
  if (book_.Config().enable_skin) {
    try {
      skin_ = LoadSkin(book_.Settings());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: the skin cannot be read (%s)\n", ProgramName().c_str(), error.what());
    }
  }
}

std::string ReaderApp::CookieName() const { return "bookloom_" + std::to_string(options_.port); }

std::string ReaderApp::EntryUrl() const {
  return "http://127.0.0.1:" + std::to_string(options_.port) + "/?t=" + options_.token;
}

std::optional<HttpReply> ReaderApp::Screen(const HttpRequest& request) const {
  if (!HostAllowed(request.host, options_.port)) return TextReply(403, "Forbidden: unknown host\n", true);
  if (request.target.empty() || request.target[0] != '/') return TextReply(400, "Bad request\n", true);
  const auto [path, query] = SplitTarget(request.target);
  if (!PathAcceptable(path)) return TextReply(400, "Bad request: path refused\n", true);

  const bool read = request.method == "GET" || request.method == "HEAD";
  const auto cookie = CookieValue(request.cookie, CookieName());
  bool allowed = cookie && ConstantTimeEqual(*cookie, options_.session);
  if (!allowed && read && path == "/" && !*entry_used_) {
    const auto token = QueryValue(query, "t");
    allowed = token && ConstantTimeEqual(*token, options_.token);
  }
  if (!allowed) return TextReply(403, "Forbidden: open the book with its own program\n", true);

  if (read) {
    if (request.chunked || request.content_length.value_or(0) > 0)
      return TextReply(400, "Bad request: unexpected body\n", true);
    return std::nullopt;
  }
  if (request.method == "POST" && IsCommandPath(path)) {
    if (!OriginAllowed(request.origin, options_.port)) return TextReply(403, "Forbidden: foreign origin\n", true);
    if (request.chunked) return TextReply(411, "Length required\n", true);
    if (request.content_length.value_or(0) > kMaxPostBody) return TextReply(413, "Request too large\n", true);
    return std::nullopt;
  }
  HttpReply refused = TextReply(405, "Method not allowed\n", true);
  refused.Header("Allow", "GET, HEAD, POST");
  return refused;
}

// The addresses a GET or HEAD is answered at, each with its handler: a path
// ending in "/" (but "/" itself) stands for every address under it.
struct ReaderApp::Route {
  std::string_view path;
  HttpReply (*handler)(ReaderApp& app, const HttpRequest& request, std::string_view path, std::string_view query);
};

std::span<const ReaderApp::Route> ReaderApp::Routes() {
  using Request = const HttpRequest&;
  using View = std::string_view;
  static constexpr Route kRoutes[] = {
      {"/", [](ReaderApp& app, Request request, View, View query) { return app.Entry(request, query); }},
      {"/favicon.ico", [](ReaderApp&, Request, View, View) { return Favicon(); }},
      {"/ui/", [](ReaderApp& app, Request request, View path, View) { return app.ServeEmbedded(request, path); }},
      {"/book/",
       [](ReaderApp& app, Request request, View path, View) { return app.ServeBookMember(request, path, true); }},
      {"/res/",
       [](ReaderApp& app, Request request, View path, View) { return app.ServeBookMember(request, path, false); }},
      {"/api/book", [](ReaderApp& app, Request, View, View) { return app.BookJson(); }},
      {"/api/contents", [](ReaderApp& app, Request, View, View query) { return app.ContentsJson(query); }},
      {"/api/state", [](ReaderApp& app, Request, View, View) { return JsonReply(app.state_.ToJson()); }},
      {"/api/search",
       [](ReaderApp& app, Request, View, View query) {
         return Later([&app, q = std::string(query)] { return app.SearchJson(q); });
       }},
      {"/api/marks",
       [](ReaderApp& app, Request, View, View query) {
         return Later([&app, q = std::string(query)] { return app.MarksJson(q); });
       }},
      {"/api/index", [](ReaderApp& app, Request, View, View) { return Later([&app] { return app.IndexJson(); }); }},
      {"/api/skin", [](ReaderApp& app, Request, View, View query) { return app.SkinLayout(query); }},
      {"/api/live", [](ReaderApp&, Request, View, View) { return LiveReply(); }},
  };
  return kRoutes;
}

HttpReply ReaderApp::Handle(const HttpRequest& request) {
  const auto [path, query] = SplitTarget(request.target);
  try {
    if (request.method == "POST") return Command(request, path);
    for (const Route& route : Routes()) {
      const bool under = route.path.size() > 1 && route.path.back() == '/';
      // A handler under a prefix is given the rest of the path.
      if (under && StartsWith(path, route.path))
        return route.handler(*this, request, path.substr(route.path.size()), query);
      if (!under && path == route.path) return route.handler(*this, request, path, query);
    }
    return TextReply(404, "Not found\n");
  } catch (const std::exception& error) {
    // A damaged member: say so, to the page and to whoever started us.
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), error.what());
    return TextReply(500, std::string("The book is damaged: ") + error.what() + "\n");
  }
}

HttpReply ReaderApp::Entry(const HttpRequest& request, std::string_view query) {
  const auto cookie = CookieValue(request.cookie, CookieName());
  const bool in_session = cookie && ConstantTimeEqual(*cookie, options_.session);
  const auto token = QueryValue(query, "t");
  if (!token) return ServeEmbedded(request, "index.html");  // Screen let only the session through
  bool expected = false;
  if (ConstantTimeEqual(*token, options_.token) && entry_used_->compare_exchange_strong(expected, true)) {
    if (on_entry_used) on_entry_used();
    // The token is traded for the session's cookie. The page goes on to "/"
    // by itself rather than by a redirect: the browser may have come from a
    // page on the disk, and a strict cookie goes only with a request that
    // this origin starts.
    HttpReply reply = FixedReply("text/html; charset=utf-8", "no-store");
    reply.Header("Set-Cookie", CookieName() + "=" + options_.session + "; Path=/; HttpOnly; SameSite=Strict");
    reply.Header("Content-Security-Policy", "frame-ancestors 'none'");
    reply.body = kEntryPage;
    return reply;
  }
  if (in_session) {
    // An old first address in a window that has the cookie: drop it from
    // the address bar.
    HttpReply reply;
    reply.status = 303;
    reply.Header("Location", "/");
    reply.Header("Cache-Control", "no-store");
    SecurityHeaders(reply);
    return reply;
  }
  return TextReply(403, "Forbidden: this address opens the book once; open the book again with its own program\n", true);
}

HttpReply ReaderApp::ServeBookMember(const HttpRequest& request, std::string_view rest, bool pages) {
  if (pages && request.fetch_dest == "document" && request.method == "GET") {
    // An address of the book opened as a window of its own (a link aimed at
    // a new window or at the top, or a page's script replacing the reader):
    // the reader opens around it, the page inside.
    HttpReply reply;
    reply.status = 303;
    reply.Header("Location", "/?page=" + PercentEncodePath(request.target));
    reply.Header("Cache-Control", "no-store");
    SecurityHeaders(reply);
    return reply;
  }
  const auto name = MemberNameFromPath(rest);
  if (!name) return TextReply(400, "Bad request: path refused\n");
  MemberStore& store = pages ? book_.Pages() : book_.Settings();
  if (const Member* member = store.Find(*name)) return ServeMember(request, store, *member);
  if (pages && SameText(*name, std::string(kAboutFolder) + "CLOSE")) {
    HttpReply reply = FixedReply("text/html; charset=utf-8", "no-store");
    reply.body = kCloseAboutPage;
    return reply;
  }
  const bool shown = request.fetch_dest == "iframe" || request.fetch_dest == "frame" ||
                     (request.fetch_dest.empty() && IsHtmlName(*name));
  if (pages && shown) return NotFoundPage(rest);
  return TextReply(404, "Not found\n");
}

HttpReply ReaderApp::NotFoundPage(std::string_view rest) {
  const ReaderLanguage& texts = book_.Language();
  const std::string address = EscapeHtml(RepairUtf8(PercentDecode(rest).value_or(std::string(rest))));
  const std::string title = EscapeHtml(texts.Text("Page not found"));
  std::string sentence = EscapeHtml(texts.Text("This page is not part of the book: %s"));
  const std::string code = "<code id=\"bookloom-address\">" + address + "</code>";
  if (const auto at = sentence.find("%s"); at != std::string::npos) sentence.replace(at, 2, code);
  else sentence += " " + code;
  HttpReply reply = FixedReply("text/html; charset=utf-8", "no-store");
  reply.status = 404;
  reply.OwnBody("<!doctype html>\n<html><head><meta charset=\"utf-8\">"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                "<meta name=\"bookloom-missing\" content=\"" + address + "\">"
                "<title>" + title + "</title><link rel=\"stylesheet\" href=\"/ui/missing.css\"></head>\n"
                "<body><main><h1>" + title + "</h1><p>" + sentence + "</p>"
                "<p><button type=\"button\" id=\"bookloom-back\">" + EscapeHtml(texts.Text("Back")) +
                "</button></p></main></body></html>\n");
  return reply;
}

HttpReply ReaderApp::DamagedPage(std::string_view name, std::string_view reason) {
  const ReaderLanguage& texts = book_.Language();
  const std::string title = EscapeHtml(texts.Text("The book is damaged"));
  std::string sentence = EscapeHtml(texts.Text("This part of the book cannot be read: %s"));
  const std::string code = "<code id=\"bookloom-address\">" + EscapeHtml(RepairUtf8(std::string(name))) + "</code>";
  if (const auto at = sentence.find("%s"); at != std::string::npos) sentence.replace(at, 2, code);
  else sentence += " " + code;
  HttpReply reply = FixedReply("text/html; charset=utf-8", "no-store");
  reply.status = 500;
  reply.OwnBody("<!doctype html>\n<html><head><meta charset=\"utf-8\">"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                // The reader paints its own pages in its colours and wires
                // their Back button, as for a page that is missing.
                "<meta name=\"bookloom-missing\" content=\"" + EscapeHtml(RepairUtf8(std::string(name))) + "\">"
                "<title>" + title + "</title><link rel=\"stylesheet\" href=\"/ui/missing.css\"></head>\n"
                "<body><main><h1>" + title + "</h1><p>" + sentence + "</p><p><small>" +
                EscapeHtml(RepairUtf8(std::string(reason))) + "</small></p>"
                "<p><button type=\"button\" id=\"bookloom-back\">" + EscapeHtml(texts.Text("Back")) +
                "</button></p></main></body></html>\n");
  return reply;
}

HttpReply ReaderApp::OpenOutside(const std::string& address) {
  const auto outside = OutsideAddress(address);
  if (!outside) return TextReply(400, "Bad request: not an address to open\n");
  {
    std::lock_guard lock(open_mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (last_open_ && now - *last_open_ < kOpenInterval) return TextReply(429, "Too many addresses at once\n");
    last_open_ = now;
  }
  if (!open_address || !open_address(*outside)) return TextReply(502, "The address cannot be opened\n");
  return JsonReply({{"ok", true}});
}

std::string ReaderApp::CharsetOf(MemberStore& store, const Member& member) {
  {
    std::lock_guard lock(charset_mutex_);
    if (const auto it = charsets_.find(&member); it != charsets_.end()) return it->second;
  }
  int codepage = 0;
  if (member.size > MemberStore::kDirectReadSize) {
    MemberPieces pieces(store, member);
    codepage = DetectPageCodepage([&](std::span<std::uint8_t> piece) { return pieces.Next(piece.data(), piece.size()); },
                                  IsHtmlName(member.name), book_.Codepage());
  } else {
    const auto content = store.Content(member);
    codepage = DetectPageCodepage(std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
                                  IsHtmlName(member.name), book_.Codepage());
  }
  std::string label(CodepageLabel(codepage));
  std::lock_guard lock(charset_mutex_);
  charsets_.emplace(&member, label);
  return label;
}

HttpReply ReaderApp::ServeMember(const HttpRequest& request, MemberStore& store, const Member& member) {
  HttpReply reply;
  const std::string etag = ETagOf(member);
  std::string type(ContentTypeFor(member.name));
  if (IsHtmlName(member.name) || IsTextName(member.name)) {
    const std::string charset = CharsetOf(store, member);
    if (!charset.empty()) type += "; charset=" + charset;
  }
  reply.Header("Content-Type", type);
  reply.Header("ETag", etag);
  reply.Header("Accept-Ranges", "bytes");
  reply.Header("Cache-Control", "no-cache");
  SecurityHeaders(reply);
  if (!request.if_none_match.empty() && request.if_none_match == etag) {
    reply.status = 304;
    return reply;
  }
  if (!request.range.empty() && (request.if_range.empty() || request.if_range == etag)) {
    const RangeRequest range = ParseRange(request.range, member.size);
    if (range.kind == RangeKind::kUnsatisfiable) {
      reply.status = 416;
      reply.Header("Content-Range", "bytes */" + std::to_string(member.size));
      return reply;
    }
    if (range.kind == RangeKind::kPartial) {
      ByteRange part = range.range;
      // Media players ask for "bytes=0-"; a large member goes out piece by
      // piece, each piece a range of its own, as players expect.
      if (part.Length() > kMaxRangeReply) part.last = part.first + kMaxRangeReply - 1;
      auto bytes = std::make_shared<const Bytes>(store.ContentRange(member, part.first, part.Length()));
      reply.status = 206;
      reply.Header("Content-Range", "bytes " + std::to_string(part.first) + "-" + std::to_string(part.last) + "/" +
                                        std::to_string(member.size));
      reply.body = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      reply.owner = bytes;
      return reply;
    }
  }
  // A large member goes out piece by piece, as it is read (and inflated), so
  // that a reply costs a few buffers however large the member is and however
  // many clients ask for it.
  const bool large = member.size > MemberStore::kDirectReadSize;
  // Checked whole before the first of it goes out: once the header is sent,
  // a damage found on the way could only cut the reply short, which a
  // browser takes for a slow network rather than a damaged book.
  if (large && request.method != "HEAD" && !store.IsVerified(member)) {
    try {
      store.Verify(member);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), error.what());
      return DamagedPage(member.name, error.what());
    }
  }
  if (member.deflated && request.range.empty() && AcceptsDeflate(request.accept_encoding)) {
    // HTTP's "deflate" coding is the zlib format, which is exactly the
    // stored block.
    reply.Header("Content-Encoding", "deflate");
    reply.Header("Vary", "Accept-Encoding");
    if (large) {
      reply.pieces = std::make_shared<MemberPieces>(store, member, MemberPieces::Form::kStoredBlock);
      return reply;
    }
    auto block = std::make_shared<const Bytes>(store.StoredBlock(member));
    reply.body = std::string_view(reinterpret_cast<const char*>(block->data()), block->size());
    reply.owner = block;
    return reply;
  }
  if (member.deflated) reply.Header("Vary", "Accept-Encoding");
  if (large) {
    reply.pieces = std::make_shared<MemberPieces>(store, member);
    return reply;
  }
  const std::shared_ptr<const Bytes> content = store.Content(member);
  reply.body = std::string_view(reinterpret_cast<const char*>(content->data()), content->size());
  reply.owner = content;
  return reply;
}

HttpReply ReaderApp::ServeEmbedded(const HttpRequest& /*request*/, std::string_view key) {
  const EmbeddedFile* file = FindEmbedded(key);
  if (file == nullptr) return TextReply(404, "Not found\n");
  HttpReply reply;
  std::string type(ContentTypeFor(key));
  if (StartsWith(type, "text/") || type == "application/json") type += "; charset=utf-8";
  reply.Header("Content-Type", type);
  reply.Header("Cache-Control", "no-cache");
  SecurityHeaders(reply);
  if (key == "index.html") reply.Header("Content-Security-Policy", "frame-ancestors 'none'");
  reply.body = std::string_view(reinterpret_cast<const char*>(file->begin), static_cast<std::size_t>(file->end - file->begin));
  return reply;
}

HttpReply ReaderApp::BookJson() {
  Book& book = book_;
  const ReaderConfig& c = book.Config();
  Json commands = Json::array();
  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i) {
    commands.push_back({{"id", kToolbarCommands[i].command},
                        {"label", c.toolbar_labels[i]},
                        {"defaultLabel", kToolbarCommands[i].label},
                        {"icon", ResourceUrl(book, std::string(kToolbarCommands[i].packed_name))},
                        {"shown", c.coolbar[i]}});
  }
  Json texts = Json::object();
  for (const std::string_view key : kReaderTextKeys) texts[std::string(key)] = book.Language().Text(key);

  const char* about_kind = c.use_about == AboutKind::kHtml ? "html" : c.use_about == AboutKind::kImage ? "image" : "none";
  Json about = {{"kind", about_kind}, {"width", c.about_width}, {"height", c.about_height}};
  if (c.use_about == AboutKind::kHtml) {
    about["start"] = LinkJson(book, std::string(kAboutFolder) + c.about_url);
    about["closeUrl"] = MemberUrl(std::string(kAboutFolder) + "CLOSE");
  } else if (c.use_about == AboutKind::kImage) {
    about["image"] = ResourceUrl(book, c.about_is_splash ? c.splash : c.img_about);
  }

  Json skin = nullptr;
  if (skin_) {
    skin = SkinJson(*skin_);
    skin["bitmaps"] = {{"captionbar", ResourceUrl(book, SkinMember(kSkinCaptionBar))},
                       {"borders", ResourceUrl(book, SkinMember(kSkinBorders))},
                       {"capbutton", ResourceUrl(book, SkinMember(kSkinCapButton))}};
  }

  const std::string start = book.StartPage();
  const Json json = {
      {"title", c.title},
      {"start", LinkJson(book, start)},
      {"home", LinkJson(book, c.homepage)},
      {"contentsWidth", c.contents_width},
      {"product", c.product},
      {"copyright", c.copyright},
      {"commands", commands},
      {"options",
       {{"contextMenu", c.other[0]},
        {"copy", c.other[1]},
        {"flatScroll", c.other[2]},
        {"hotTrack", c.other[3]},
        {"showButtons", c.other[4]},
        {"showContents", c.other[5]},
        {"showSelection", c.other[6]},
        {"autoSync", c.other[7]}}},
      {"show",
       {{"splash", c.ShowSplash()},
        {"toolbar", c.ShowToolbar()},
        {"buttonLabels", c.ShowButtonLabels()},
        {"logo", c.ShowLogo()},
        {"toolbarBackground", c.ShowToolbarBackground()},
        {"statusBar", c.ShowStatusBar()}}},
      {"logo", {{"src", ResourceUrl(book, c.logo)}, {"url", c.logo_url}, {"width", c.logo_width}, {"height", c.logo_height}}},
      {"splash", {{"src", ResourceUrl(book, c.splash)}, {"time", c.splash_time}}},
      {"toolbarBackground", ResourceUrl(book, c.bg_bitmap)},
      {"window", {{"width", c.form_width}, {"height", c.form_height}, {"maximized", c.max_show}}},
      {"about", about},
      {"skin", skin},
      {"texts", texts},
      {"nodeImages", FindEmbedded("nodes/node0.bmp") != nullptr},
  };
  return JsonReply(json);
}

namespace {

// One contents node as the UI shows it, with the number of its children.
Json NodeJson(Book& book, std::size_t index) {
  const ContentsEntry& entry = book.Contents()[index];
  return {{"index", index},
          {"caption", entry.caption},
          {"image", entry.image},
          {"link", LinkJson(book, entry.link)},
          {"children", entry.children}};
}

// The children of parent (-1: the top level), all of them.
Json GroupJson(Book& book, std::ptrdiff_t parent) {
  Json nodes = Json::array();
  const auto indices = parent < 0 ? book.TopLevel() : book.ChildrenOf(static_cast<std::size_t>(parent));
  for (const std::size_t index : indices) nodes.push_back(NodeJson(book, index));
  return {{"parent", parent}, {"nodes", nodes}};
}

// The groups that lead from the top level down to node index: the top
// level and the children of each of its ancestors.
Json PathJson(Book& book, std::size_t index) {
  const std::vector<ContentsEntry>& contents = book.Contents();
  std::vector<std::ptrdiff_t> parents{-1};
  for (int p = contents[index].parent; p >= 0; p = contents[static_cast<std::size_t>(p)].parent) parents.push_back(p);
  std::reverse(parents.begin() + 1, parents.end());
  Json groups = Json::array();
  for (const std::ptrdiff_t parent : parents) groups.push_back(GroupJson(book, parent));
  return groups;
}

}  // namespace

const std::vector<std::size_t>& ReaderApp::PageNodes() {
  std::call_once(page_nodes_once_, [this] {
    const std::vector<ContentsEntry>& contents = book_.Contents();
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const std::string& link = contents[i].link;
      if (!link.empty() && !IsExternalLink(link) && book_.HasPage(LinkPage(link))) page_nodes_.push_back(i);
    }
  });
  return page_nodes_;
}

HttpReply ReaderApp::ContentsJson(std::string_view query) {
  Book& book = book_;
  const std::vector<ContentsEntry>& contents = book.Contents();
  auto index_of = [&](std::string_view key) -> std::optional<std::size_t> {
    const auto value = QueryValue(query, key);
    const auto parsed = value ? ParseInteger(*value) : std::nullopt;
    if (!parsed || *parsed < 0 || static_cast<std::size_t>(*parsed) >= contents.size()) return std::nullopt;
    return static_cast<std::size_t>(*parsed);
  };
  if (QueryValue(query, "node")) {
    const auto node = index_of("node");
    if (!node) return TextReply(404, "Not found\n");
    return JsonReply({{"groups", Json::array({GroupJson(book, static_cast<std::ptrdiff_t>(*node))})}});
  }
  if (QueryValue(query, "pages")) {
    // The pages of a group and all below it, each once, in tree order.
    const auto node = index_of("pages");
    if (!node) return TextReply(404, "Not found\n");
    Json links = Json::array();
    std::unordered_map<std::string, bool> seen;
    for (std::size_t i = *node; i < contents[*node].end; ++i) {
      Json link = LinkJson(book, contents[i].link);
      if (link.is_object() && link.contains("page") && seen.emplace(link["page"].get<std::string>(), true).second)
        links.push_back(std::move(link));
    }
    return JsonReply({{"links", links}});
  }
  if (const auto page = QueryValue(query, "page")) {
    // The node of a page (with "step", the page node that many before or
    // after it; the first page node when the page has none), and the groups
    // that lead to it.
    // A page without a node stands past the last one.
    const std::size_t none = contents.size();
    const std::size_t at = book.NodeOf(*page).value_or(none);
    std::size_t found = at;
    if (const auto step_text = QueryValue(query, "step")) {
      const auto step = ParseInteger(*step_text);
      const std::vector<std::size_t>& pages = PageNodes();
      const auto it = std::lower_bound(pages.begin(), pages.end(), at);
      found = none;
      if (!step || pages.empty()) {
      } else if (it == pages.end() || *it != at) {
        found = pages.front();
      } else {
        const auto target = (it - pages.begin()) + static_cast<std::ptrdiff_t>(*step);
        if (target >= 0 && target < static_cast<std::ptrdiff_t>(pages.size())) found = pages[static_cast<std::size_t>(target)];
      }
    }
    if (found == none) return JsonReply({{"node", nullptr}, {"groups", Json::array()}});
    return JsonReply({{"node", found}, {"caption", contents[found].caption}, {"groups", PathJson(book, found)}});
  }
  // The first levels: whole levels from the top while they fit the budget.
  std::vector<std::size_t> per_level;
  for (const ContentsEntry& entry : contents) {
    const auto level = static_cast<std::size_t>(entry.level);
    if (per_level.size() <= level) per_level.resize(level + 1);
    ++per_level[level];
  }
  std::size_t depth = per_level.empty() ? 0 : 1;
  for (std::size_t total = depth ? per_level[0] : 0; depth < per_level.size(); ++depth) {
    total += per_level[depth];
    if (total > options_.contents_budget) break;
  }
  // In tree order, every group comes after the group that holds its parent.
  Json groups = Json::array({GroupJson(book, -1)});
  for (std::size_t i = 0; i < contents.size(); ++i)
    if (static_cast<std::size_t>(contents[i].level) + 1 < depth && contents[i].children > 0)
      groups.push_back(GroupJson(book, static_cast<std::ptrdiff_t>(i)));
  return JsonReply({{"count", contents.size()}, {"groups", groups}});
}

HttpReply ReaderApp::SearchJson(std::string_view query) {
  // A short wait covers a search right after the start; beyond it the UI
  // asks again, so that no server thread is held while the index is built.
  if (on_index_wanted) on_index_wanted();
  index_.WaitReady(std::chrono::seconds(1));
  const auto number = [&](std::string_view key) {
    const auto value = QueryValue(query, key);
    const auto parsed = value ? ParseInteger(*value) : std::nullopt;
    return parsed && *parsed > 0 ? static_cast<std::size_t>(*parsed) : std::size_t{0};
  };
  const std::size_t limit = number("limit") > 0 ? std::min(number("limit"), kMaxSearchResults) : kMaxSearchResults;
  const SearchResult result =
      index_.Search(QueryValue(query, "q").value_or(""), limit,
                    {number("offset"), QueryValue(query, "prefix").value_or("") == "1",
                     std::chrono::steady_clock::now() + kSearchTime});
  Json hits = Json::array();
  for (const SearchHit& hit : result.hits) {
    Json snippet = Json::array();
    for (const SnippetPart& part : hit.snippet) snippet.push_back({{"text", part.text}, {"mark", part.mark}});
    hits.push_back({{"page", hit.page}, {"url", MemberUrl(hit.page)}, {"caption", hit.caption}, {"snippet", snippet},
                    {"matches", hit.matches}});
  }
  return JsonReply({{"ready", result.ready},
                    {"total", result.total},
                    {"offset", number("offset")},
                    {"hits", hits},
                    {"partial", result.cut_short}});
}

HttpReply ReaderApp::MarksJson(std::string_view query) {
  index_.WaitReady(std::chrono::seconds(1));
  const std::vector<std::string> marks =
      index_.PageMarks(QueryValue(query, "q").value_or(""), QueryValue(query, "page").value_or(""),
                       QueryValue(query, "prefix").value_or("") == "1");
  return JsonReply({{"ready", index_.Ready()}, {"marks", marks}});
}

HttpReply ReaderApp::IndexJson() {
  if (on_index_wanted) on_index_wanted();
  index_.WaitReady(std::chrono::seconds(1));
  Json entries = Json::array();
  for (const KeywordEntry& entry : index_.Keywords()) {
    Json pages = Json::array();
    for (std::size_t i = 0; i < entry.pages.size(); ++i)
      pages.push_back({{"page", entry.pages[i]}, {"url", MemberUrl(entry.pages[i])}, {"caption", entry.captions[i]}});
    entries.push_back({{"keyword", entry.keyword}, {"pages", pages}});
  }
  return JsonReply({{"ready", index_.Ready()}, {"entries", entries}});
}

HttpReply ReaderApp::SkinLayout(std::string_view query) {
  if (!skin_) return TextReply(404, "Not found\n");
  auto number = [&](std::string_view key, int fallback) {
    const auto value = QueryValue(query, key);
    const auto parsed = value ? ParseInteger(*value) : std::nullopt;
    return parsed ? std::clamp(*parsed, 0, 100000) : fallback;
  };
  SkinWindow window;
  window.width = number("w", 0);
  window.height = number("h", 0);
  window.active = number("active", 1) != 0;
  window.maximised = number("max", 0) != 0;
  window.sizeable = true;
  SkinBitmapSizes sizes;
  sizes.caption_bar_width = number("cbw", 0);
  sizes.caption_bar_height = number("cbh", 0);
  sizes.borders_width = number("bdw", 0);
  sizes.borders_height = number("bdh", 0);
  sizes.cap_button_width = number("btw", 0);
  sizes.cap_button_height = number("bth", 0);
  return JsonReply(SkinLayoutJson(*skin_, window, sizes, number("rounded", 0) != 0));
}

HttpReply ReaderApp::Command(const HttpRequest& request, std::string_view path) {
  if (path == "/api/exit") {
    if (on_exit) on_exit();
    HttpReply reply = JsonReply({{"ok", true}});
    reply.close = true;
    return reply;
  }
  if (path == "/api/shown") {
    if (on_index_wanted) on_index_wanted();
    return JsonReply({{"ok", true}});
  }
  const Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object()) return TextReply(400, "Bad request: JSON object expected\n");
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    std::string value = body[key].get<std::string>();
    if (value.size() > 1024) value.resize(1024);
    return value;
  };
  if (path == "/api/open") {
    // Whole: an address cut short would lead somewhere else.
    const auto url = body.find("url");
    return OpenOutside(url != body.end() && url->is_string() ? url->get<std::string>() : std::string());
  }
  if (path == "/api/state") {
    if (const auto page = text("lastPage")) state_.SetLastPage(*page);
    if (body.contains("fontStep") && body["fontStep"].is_number_integer())
      state_.SetFontStep(static_cast<int>(std::clamp<std::int64_t>(body["fontStep"].get<std::int64_t>(),
                                                                   ReaderState::kMinFontStep, ReaderState::kMaxFontStep)));
    if (const auto view = body.find("view"); view != body.end() && view->is_object()) {
      for (const auto& [key, value] : view->items())
        if (value.is_number_integer())
          state_.SetViewValue(key, static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), -1000000000, 1000000000)));
    }
    return JsonReply(state_.ToJson());
  }
  // /api/bookmarks
  const auto op = text("op");
  const auto page = text("page");
  if (!op || !page || page->empty()) return TextReply(400, "Bad request: op and page expected\n");
  if (*op == "add") {
    if (!state_.AddBookmark({*page, text("title").value_or(*page)})) return TextReply(409, "Too many bookmarks\n");
  } else if (*op == "remove") {
    state_.RemoveBookmark(*page);
  } else if (*op == "rename") {
    const auto title = text("title");
    if (!title) return TextReply(400, "Bad request: title expected\n");
    state_.RenameBookmark(*page, *title);
  } else if (*op == "move") {
    if (!body.contains("index") || !body["index"].is_number_unsigned()) return TextReply(400, "Bad request: index expected\n");
    state_.MoveBookmark(*page, static_cast<std::size_t>(std::min<std::uint64_t>(body["index"].get<std::uint64_t>(), ReaderState::kMaxBookmarks)));
  } else {
    return TextReply(400, "Bad request: unknown op\n");
  }
  return JsonReply(state_.ToJson());
}

}  // namespace bookloom::reader
