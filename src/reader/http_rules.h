#pragma once
// The rules the reader's HTTP server applies to every request, kept free of
// any socket so they can be tested one by one: which Host and Origin are
// ours, how a request path becomes a member name, byte ranges, content
// negotiation, cookies and content types.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bookloom::reader {

// Percent-decodes text; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text);

// Percent-encodes every byte outside the unreserved set of RFC 3986, keeping
// "/" (for building addresses of members).
std::string PercentEncodePath(std::string_view text);

// The member name ("pages\a.htm") for the part of a request path after its
// prefix ("pages/a.htm", percent-encoded). Empty and "." segments are
// passed over, as web servers do ("img//a.png", "./a.png"). Refused
// (nothing): a bad percent sequence, a name with no segment left, and after
// decoding a NUL, a "\", a ":" (a drive or a scheme), a ".." segment, or a
// leading or trailing "/".
std::optional<std::string> MemberNameFromPath(std::string_view encoded);

// The address path of a member: "/book/" and its name with "/" for "\",
// percent-encoded.
std::string MemberUrl(std::string_view member_name);

// An address the reader hands to the system's browser or mail program: an
// absolute "http:", "https:" or "mailto:" address (scheme in any case, a
// host after "//" for the web), at most 4096 bytes, with no blank or control
// character. Nothing for anything else ("file:", "javascript:", a program).
std::optional<std::string> OutsideAddress(std::string_view address);

// True for "127.0.0.1:PORT", "localhost:PORT" and "[::1]:PORT" (letter case
// ignored), the only Host values the server answers.
bool HostAllowed(std::string_view host, unsigned port);

// True for "http://" followed by an allowed host.
bool OriginAllowed(std::string_view origin, unsigned port);

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  std::uint64_t Length() const { return last - first + 1; }
};

enum class RangeKind {
  kWhole,          // no range, a malformed one, or several: send everything
  kPartial,        // one satisfiable range
  kUnsatisfiable,  // 416
};

struct RangeRequest {
  RangeKind kind = RangeKind::kWhole;
  ByteRange range;
};

// Parses a Range header ("bytes=0-99", "bytes=100-", "bytes=-20") against a
// content of size bytes.
RangeRequest ParseRange(std::string_view header, std::uint64_t size);

// True when an Accept-Encoding value accepts "deflate" (q above 0).
bool AcceptsDeflate(std::string_view accept_encoding);

// The value of cookie name in a Cookie header.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

// Compares without stopping at the first difference, so the time taken does
// not tell how much of a token was right.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// The Content-Type for a member name, by its extension; text types get no
// charset here.
std::string_view ContentTypeFor(std::string_view name);

// True for pages the reader shows and searches as HTML, and as plain text.
bool IsHtmlName(std::string_view name);
bool IsTextName(std::string_view name);

}  // namespace bookloom::reader
