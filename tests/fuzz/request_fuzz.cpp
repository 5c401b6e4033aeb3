// The reader's handling of requests: its rules for addresses, ranges,
// cookies and codings, and whole requests screened and answered over a
// small book. The input holds the request's fields one a line: method,
// target, Host, Cookie, Range, Accept-Encoding, Origin, Sec-Fetch-Dest, and
// the rest is the body.
#include <memory>

#include "book_builder.h"
#include "core/platform/error.h"
#include "fuzz_input.h"
#include "reader/book.h"
#include "reader/http_rules.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"

namespace {

namespace reader = bookloom::reader;
namespace fuzz = bookloom::fuzz;

constexpr unsigned kPort = 23456;
constexpr const char* kSession = "0123456789abcdef0123456789abcdef";

struct Served {
  Served() {
    using bookloom::Bytes;
    using bookloom::TFileCompressionLevel;
    const Bytes bytes = reader::testing::BuildBook(
        {{"tree.dat", reader::testing::kTree}, {"ebookcfg.ini", "[ebook]\r\nTitle=Book\r\ndefault=intro.htm\r\n"}},
        {{"intro.htm", "<title>Intro</title><p>" + reader::testing::Prose(5000) + "</p>"},
         {"Part\\Chapter.htm", "<p>caf\xC3\xA9</p>"},
         {"big.bin", reader::testing::Prose(3 << 20)}},
        "RUNTIME", TFileCompressionLevel::fcFastest);
    path = fuzz::WriteScratchFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  ".book");
    book = std::make_unique<reader::Book>(path);
    index.BuildFrom(book->Pages(), 1252, [](std::string_view) { return std::string(); });
    app = std::make_unique<reader::ReaderApp>(*book, state, index,
                                              reader::ReaderAppOptions{kPort, "fedcba9876543210fedcba9876543210", kSession});
    app->on_exit = [] {};
    app->open_address = [](const std::string&) { return true; };
  }
  std::string path;
  std::unique_ptr<reader::Book> book;
  reader::ReaderState state{""};
  reader::SearchIndex index;
  std::unique_ptr<reader::ReaderApp> app;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  using namespace bookloom::reader;
  static Served served;
  fuzz::Fields fields(fuzz::AsText(data, size));
  HttpRequest request;
  request.method = std::string(fields.Next());
  request.target = std::string(fields.Next());
  request.host = std::string(fields.Next());
  request.cookie = std::string(fields.Next());
  request.range = std::string(fields.Next());
  request.accept_encoding = std::string(fields.Next());
  request.origin = std::string(fields.Next());
  request.fetch_dest = std::string(fields.Next());
  request.body = std::string(fields.rest);
  if (!request.body.empty()) request.content_length = request.body.size();

  // The rules on their own, over the same texts.
  PercentDecode(request.target);
  MemberNameFromPath(request.target);
  OutsideAddress(request.target);
  HostAllowed(request.host, kPort);
  OriginAllowed(request.origin, kPort);
  ParseRange(request.range, 1000);
  ParseRange(request.range, 0);
  AcceptsDeflate(request.accept_encoding);
  CookieValue(request.cookie, "bookloom_23456");
  QueryValue(request.target, "q");

  // A request as the server hands it over; half of them with the session.
  if (size % 2 == 0) request.cookie += "; bookloom_23456=" + std::string(kSession);
  if (served.app->Screen(request)) return 0;
  HttpReply reply = served.app->Handle(request);
  if (reply.later) reply = reply.later();
  if (reply.pieces) {
    std::vector<std::uint8_t> piece(MemberStore::kPieceSize);
    try {
      while (reply.pieces->Next(piece.data(), piece.size()) > 0) {
      }
    } catch (const Error&) {
    }
  }
  return 0;
}
