#include "reader/http_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace bookloom::reader {
namespace {

TEST(MemberNameFromPath, maps_paths_to_member_names_and_refuses_escapes) {
  struct Case {
    const char* path;
    const char* member;  // nullptr: refused
  };
  const Case cases[] = {
      {"intro.htm", "intro.htm"},
      {"part1/deeper/page.htm", "part1\\deeper\\page.htm"},
      {"a%20b/c%C3%A9.htm", "a b\\c\xC3\xA9.htm"},
      {"a%2Fb.htm", "a\\b.htm"},  // an encoded "/" is a separator like any other
      {"...htm", "...htm"},
      {"..", nullptr},
      {"../x", nullptr},
      {"a/../b", nullptr},
      {"a/..", nullptr},
      {"%2e%2e/x", nullptr},
      {"%2E%2e/x", nullptr},
      {"a/%2e%2e%2fb", nullptr},
      // Empty and "." segments are passed over, as a web server does.
      {"./a", "a"},
      {"a//b", "a\\b"},
      {"images//./left.png", "images\\left.png"},
      {"a/%2e/b", "a\\b"},
      {"a/", nullptr},  // a folder, not a member
      {".", nullptr},
      {"./", nullptr},
      {".//..//x", nullptr},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"%2fetc", nullptr},
      {"a%5Cb", nullptr},
      {"a\\b", nullptr},
      {"a%00b", nullptr},
      {"C:/Windows", nullptr},
      {"c%3A/x", nullptr},
      {"%zz", nullptr},
      {"abc%4", nullptr},
      {"abc%", nullptr},
  };
  for (const Case& c : cases) {
    const auto member = MemberNameFromPath(c.path);
    if (c.member == nullptr) {
      EXPECT_FALSE(member.has_value()) << c.path << " -> " << member.value_or("");
    } else {
      ASSERT_TRUE(member.has_value()) << c.path;
      EXPECT_EQ(*member, c.member) << c.path;
    }
  }
}

TEST(MemberUrl, encodes_what_an_address_cannot_hold_and_reads_back) {
  EXPECT_EQ(MemberUrl("a b\\c#1.htm"), "/book/a%20b/c%231.htm");
  EXPECT_EQ(MemberUrl("\xE4\xB8\xAD.htm"), "/book/%E4%B8%AD.htm");
  for (const char* name : {"part1\\x y.htm", "q?&=.htm", "%41.htm", "\xC3\xA9t\xC3\xA9\\a+b.txt"}) {
    const std::string url = MemberUrl(name);
    EXPECT_EQ(MemberNameFromPath(url.substr(6)).value_or("?"), name) << url;
  }
}

TEST(OutsideAddress, opens_only_web_and_mail_addresses) {
  struct Case {
    const char* address;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://www.debian.org/doc/", "https://www.debian.org/doc/"},
      {"HTTP://example.com", "http://example.com"},
      {"mailto:someone@example.com?subject=Hi", "mailto:someone@example.com?subject=Hi"},
      {"http:/example.com", nullptr},
      {"http:///etc/passwd", nullptr},
      {"http://", nullptr},
      {"mailto:", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com/", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"--help", nullptr},
      {"https://example.com/a b", nullptr},
      {"https://example.com/\n", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto opened = OutsideAddress(c.address);
    if (c.opened == nullptr) {
      EXPECT_FALSE(opened.has_value()) << c.address;
    } else {
      EXPECT_EQ(opened.value_or("?"), c.opened) << c.address;
    }
  }
  EXPECT_FALSE(OutsideAddress("https://example.com/" + std::string(5000, 'a')).has_value());
}

TEST(HostAllowed, answers_the_loopback_names_with_our_port_only) {
  EXPECT_TRUE(HostAllowed("127.0.0.1:8080", 8080));
  EXPECT_TRUE(HostAllowed("localhost:8080", 8080));
  EXPECT_TRUE(HostAllowed("LocalHost:8080", 8080));
  EXPECT_TRUE(HostAllowed("[::1]:8080", 8080));
  for (const char* host : {"127.0.0.1", "127.0.0.1:8081", "127.0.0.1:80800", "127.0.0.2:8080", "example.com:8080",
                           "localhost.example.com:8080", "evil.com#@127.0.0.1:8080", "127.0.0.1:8080 ", "",
                           ":8080", "[::1]8080", "0x7f000001:8080"}) {
    EXPECT_FALSE(HostAllowed(host, 8080)) << host;
  }
  EXPECT_TRUE(OriginAllowed("http://127.0.0.1:8080", 8080));
  EXPECT_TRUE(OriginAllowed("HTTP://localhost:8080", 8080));
  EXPECT_FALSE(OriginAllowed("https://127.0.0.1:8080", 8080));
  EXPECT_FALSE(OriginAllowed("http://127.0.0.1:8081", 8080));
  EXPECT_FALSE(OriginAllowed("null", 8080));
  EXPECT_FALSE(OriginAllowed("", 8080));
}

TEST(ParseRange, accepts_one_range_and_ignores_what_it_cannot_serve_as_one) {
  struct Case {
    const char* header;
    std::uint64_t size;
    RangeKind kind;
    std::uint64_t first;
    std::uint64_t last;
  };
  const Case cases[] = {
      {"bytes=0-99", 1000, RangeKind::kPartial, 0, 99},
      {"bytes=100-", 1000, RangeKind::kPartial, 100, 999},
      {"bytes=-20", 1000, RangeKind::kPartial, 980, 999},
      {"bytes=-2000", 1000, RangeKind::kPartial, 0, 999},
      {"bytes=990-5000", 1000, RangeKind::kPartial, 990, 999},
      {"Bytes= 5 - 9 ", 1000, RangeKind::kPartial, 5, 9},
      {"bytes=999-999", 1000, RangeKind::kPartial, 999, 999},
      {"bytes=1000-", 1000, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=-0", 1000, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=5-1", 1000, RangeKind::kWhole, 0, 0},
      {"bytes=0-1,5-9", 1000, RangeKind::kWhole, 0, 0},
      {"items=0-1", 1000, RangeKind::kWhole, 0, 0},
      {"bytes=a-b", 1000, RangeKind::kWhole, 0, 0},
      {"bytes=-", 1000, RangeKind::kWhole, 0, 0},
      // Positions beyond 64 bits are past any end, not a reason to ignore
      // the header.
      {"bytes=99999999999999999999-", 1000, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=18446744073709551615-", 1000, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=0-99999999999999999999", 1000, RangeKind::kPartial, 0, 999},
      {"bytes=10-18446744073709551616", 1000, RangeKind::kPartial, 10, 999},
      {"bytes=9223372036854775808-9223372036854775809", 1000, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=-99999999999999999999", 1000, RangeKind::kPartial, 0, 999},
      {"bytes=+5-9", 1000, RangeKind::kWhole, 0, 0},
      {"bytes=5-9x", 1000, RangeKind::kWhole, 0, 0},
      {"", 1000, RangeKind::kWhole, 0, 0},
  };
  for (const Case& c : cases) {
    const RangeRequest r = ParseRange(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    if (c.kind == RangeKind::kPartial) {
      EXPECT_EQ(r.range.first, c.first) << c.header;
      EXPECT_EQ(r.range.last, c.last) << c.header;
    }
  }
}

TEST(AcceptsDeflate, reads_codings_and_their_weights) {
  EXPECT_TRUE(AcceptsDeflate("gzip, deflate, br"));
  EXPECT_TRUE(AcceptsDeflate("DEFLATE"));
  EXPECT_TRUE(AcceptsDeflate("deflate;q=0.5"));
  EXPECT_TRUE(AcceptsDeflate("deflate; q=0.001"));
  EXPECT_FALSE(AcceptsDeflate("deflate;q=0"));
  EXPECT_FALSE(AcceptsDeflate("deflate;q=0.000"));
  EXPECT_FALSE(AcceptsDeflate("gzip, br"));
  EXPECT_FALSE(AcceptsDeflate("x-deflate"));
  EXPECT_FALSE(AcceptsDeflate(""));
}

TEST(CookiesAndTokens, find_the_cookie_and_compare_whole_tokens) {
  EXPECT_EQ(CookieValue("a=1; bookloom_9=abc; b=2", "bookloom_9").value_or(""), "abc");
  EXPECT_EQ(CookieValue("bookloom_99=x;bookloom_9=y", "bookloom_9").value_or(""), "y");
  EXPECT_FALSE(CookieValue("xbookloom_9=abc", "bookloom_9").has_value());
  EXPECT_FALSE(CookieValue("", "bookloom_9").has_value());
  EXPECT_TRUE(ConstantTimeEqual("abcdef", "abcdef"));
  EXPECT_FALSE(ConstantTimeEqual("abcdef", "abcdeg"));
  EXPECT_FALSE(ConstantTimeEqual("abcdef", "abcde"));
  EXPECT_FALSE(ConstantTimeEqual("", "a"));
}

TEST(ContentTypeFor, goes_by_the_extension_without_regard_to_case) {
  EXPECT_EQ(ContentTypeFor("a\\b.HTM"), "text/html");
  EXPECT_EQ(ContentTypeFor("x.css"), "text/css");
  EXPECT_EQ(ContentTypeFor("pic.JPeG"), "image/jpeg");
  EXPECT_EQ(ContentTypeFor("back.bmp"), "image/bmp");
  EXPECT_EQ(ContentTypeFor("dir.v2\\readme"), "application/octet-stream");
  EXPECT_EQ(ContentTypeFor("noext"), "application/octet-stream");
  EXPECT_TRUE(IsHtmlName("A.Html"));
  EXPECT_FALSE(IsHtmlName("a.htmx"));
  EXPECT_TRUE(IsTextName("notes.TXT"));
}

}  // namespace
}  // namespace bookloom::reader
