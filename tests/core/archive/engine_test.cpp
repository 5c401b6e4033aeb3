// The one-call deflate and inflate of the archive, checked against zlib
// itself. The same tests run against both engines (see tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/archive/deflate.h"

namespace bookloom {
namespace {

Bytes Prose(std::size_t size) {
  static const char* const kWords[] = {"warp ", "weft ", "loom ", "shuttle ", "heddle ", "reed ", "beam ", "twill "};
  std::mt19937 rng(3);
  Bytes out;
  while (out.size() < size) {
    const std::string_view word = kWords[rng() % 8];
    out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(size);
  return out;
}

Bytes Random(std::size_t size) {
  std::mt19937 rng(4);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// zlib's own inflate of a whole stream, or nothing when it is not one that
// gives exactly size bytes.
std::optional<Bytes> ZlibInflate(const Bytes& stream, std::size_t size) {
  Bytes out(size + 1);
  uLongf produced = static_cast<uLongf>(out.size());
  uLong used = static_cast<uLong>(stream.size());
  if (uncompress2(out.data(), &produced, stream.data(), &used) != Z_OK || used != stream.size() || produced != size)
    return std::nullopt;
  out.resize(size);
  return out;
}

TEST(DeflateWhole, GivesOneZlibStreamOfTheContentAtEveryLevel) {
  const std::pair<const char*, Bytes> contents[] = {
      {"one byte", Bytes{'a'}}, {"prose", Prose(300000)}, {"random", Random(65536)}};
  for (const auto& [name, content] : contents) {
    for (const int level : {-1, 1, 3, 6, 9}) {
      SCOPED_TRACE(std::string(name) + " at level " + std::to_string(level));
      Bytes out;
      ASSERT_TRUE(DeflateWhole(content, level, content.size() * 2 + 1024, out));
      ASSERT_GE(out.size(), 6u);
      EXPECT_EQ(out[0], 0x78);
      EXPECT_EQ((out[0] << 8 | out[1]) % 31, 0);
      EXPECT_EQ(ZlibInflate(out, content.size()), content);
    }
  }
  Bytes prose_out;
  ASSERT_TRUE(DeflateWhole(Prose(300000), 9, 300000, prose_out));
  EXPECT_LT(prose_out.size(), 300000u / 3);
}

// A stream that is not shorter than the limit is refused and nothing kept.
TEST(DeflateWhole, RefusesAStreamThatReachesTheLimit) {
  const Bytes prose = Prose(100000);
  Bytes out;
  ASSERT_TRUE(DeflateWhole(prose, 9, prose.size(), out));
  const std::size_t length = out.size();
  EXPECT_TRUE(DeflateWhole(prose, 9, length + 1, out));
  EXPECT_EQ(out.size(), length);
  EXPECT_FALSE(DeflateWhole(prose, 9, length, out));
  EXPECT_TRUE(out.empty());
  const Bytes random = Random(5000);
  EXPECT_FALSE(DeflateWhole(random, 9, random.size(), out));
  EXPECT_TRUE(out.empty());
}

TEST(InflateWhole, InflatesStreamsOfEveryWriterExactly) {
  const Bytes prose = Prose(3 * kDeflatePieceSize + 1234);
  uLongf size = compressBound(static_cast<uLong>(prose.size()));
  Bytes by_zlib(size);
  ASSERT_EQ(compress2(by_zlib.data(), &size, prose.data(), static_cast<uLong>(prose.size()), 9), Z_OK);
  by_zlib.resize(size);
  std::uint32_t crc = 0;
  Bytes whole;
  ASSERT_TRUE(DeflateWhole(prose, 6, prose.size(), whole));
  const std::pair<const char*, Bytes> streams[] = {
      {"zlib", by_zlib}, {"whole", whole}, {"pieces", DeflateInPieces(prose, 9, 4, crc)}};
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    Bytes content(prose.size());
    ASSERT_TRUE(InflateWhole(stream, content));
    EXPECT_TRUE(content == prose);
  }
  Bytes empty_stream;
  ASSERT_TRUE(DeflateWhole({}, 9, 100, empty_stream));
  Bytes nothing;
  EXPECT_TRUE(InflateWhole(empty_stream, nothing));
}

// Anything but the stream of exactly the content is refused.
TEST(InflateWhole, RefusesAStreamThatIsNotExactlyTheContent) {
  const Bytes prose = Prose(50000);
  Bytes stream;
  ASSERT_TRUE(DeflateWhole(prose, 9, prose.size(), stream));
  Bytes cut(stream.begin(), stream.end() - 1);
  Bytes longer = stream;
  longer.push_back(0);
  Bytes bad_adler = stream;
  bad_adler.back() ^= 0x01;
  Bytes bad_body = stream;
  bad_body[stream.size() / 2] ^= 0xFF;
  const struct {
    const char* name;
    const Bytes& stream;
    std::size_t size;
  } cases[] = {
      {"cut short", cut, prose.size()},          {"a byte after it", longer, prose.size()},
      {"wrong checksum", bad_adler, prose.size()}, {"damaged", bad_body, prose.size()},
      {"content too short", stream, prose.size() - 1}, {"content too long", stream, prose.size() + 1},
  };
  for (const auto& c : cases) {
    Bytes content(c.size);
    EXPECT_FALSE(InflateWhole(c.stream, content)) << c.name;
  }
}

}  // namespace
}  // namespace bookloom
