#include "core/archive/lum_zip.h"

#include "core/archive/deflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::FailingStream;
using Level = TFileCompressionLevel;

// Field positions of the trailer and of a registry record.
constexpr std::size_t kTrCrc = 0, kTrCount = 4, kTrFormat = 8, kTrRegSize = 12, kTrRegOffset = 16, kTrFlag = 20,
                      kTrSignature = 21, kTrReserved = 29;
constexpr std::size_t kRecMark = 256, kRecOffset = 260, kRecSize = 264, kRecStored = 268, kRecRaw = 272,
                      kRecLevel = 273, kRecCrc = 276;

// ---- Data and zlib references -----------------------------------------------

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Words and markup in random order: compresses about as well as real pages.
Bytes TextLike(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"the ", "book ", "page ", "<p>", "</p>\r\n", "chapter ", "loom ",
                                       "weave ", "thread ", "<a href=\"x.htm\">", "</a> ", "and ", "of "};
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size + 32);
  while (out.size() < size) {
    const std::string_view word = kWords[rng() % std::size(kWords)];
    out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(size);
  return out;
}

std::uint32_t ZCrc(std::span<const std::uint8_t> data) {
  return static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

Bytes ZCompress(std::span<const std::uint8_t> data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// The zlib stream the archive stores for a member of at most 1 MiB (and for
// a registry of that size): libdeflate's one-shot zlib compress at the
// libdeflate level of the zlib level (7 for zlib's default, else the same).
Bytes WholeCompress(std::span<const std::uint8_t> data, int zlib_level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(zlib_level < 0 || zlib_level == 6 ? 7 : zlib_level);
  Bytes out(libdeflate_zlib_compress_bound(c, data.size()));
  out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  EXPECT_FALSE(out.empty());
  return out;
}

Bytes ZUncompress(std::span<const std::uint8_t> data, std::size_t size) {
  Bytes out(size);
  uLongf out_size = size;
  EXPECT_EQ(uncompress(out.data(), &out_size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(out_size);
  return out;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void SetLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t size) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + size));
}

// ---- Archives ---------------------------------------------------------------

struct Member {
  std::string name;
  Bytes content;
  Level level = Level::fcDefault;
};

Bytes BuildArchive(const Bytes& prefix, const std::vector<Member>& members, Level registry_level = Level::fcDefault) {
  MemoryStream stream;
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  stream.WriteBuffer(prefix.data(), prefix.size());
  for (const Member& m : members) {
    zip.SetCompressionLevel(m.level);
    MemoryStream source(m.content);
    zip.AddStream(source, m.name);
  }
  zip.SetCompressionLevel(registry_level);
  EXPECT_TRUE(zip.FlushArchive());
  zip.CloseArchive();
  return stream.Data();
}

// An archive behind a prefix with a deflated, a raw and an empty member.
const Bytes kSmallPrefix = ToBytes("RUNTIME!");
std::vector<Member> SmallMembers() {
  return {{"pages\\text.htm", TextLike(5000, 1), Level::fcMaximum},
          {"pic.jpg", RandomBytes(300, 2), Level::fcMaximum},
          {"empty.txt", {}, Level::fcDefault}};
}
Bytes SmallArchive() { return BuildArchive(kSmallPrefix, SmallMembers()); }

// An archive taken apart at its registry, to be put together again after
// changes, with every trailer field consistent unless a test changes it.
struct Parts {
  Bytes head;     // prefix and member blocks
  Bytes records;  // the inflated registry
  Bytes trailer;  // 36 bytes
};

Parts Split(const Bytes& archive) {
  Parts p;
  p.trailer = Slice(archive, archive.size() - kArchiveTrailerSize, kArchiveTrailerSize);
  const std::uint32_t offset = Le32(p.trailer, kTrRegOffset);
  const std::uint32_t size = Le32(p.trailer, kTrRegSize);
  p.head = Slice(archive, 0, offset);
  p.records = ZUncompress(Slice(archive, offset, size), Le32(p.trailer, kTrCount) * kArchiveEntrySize);
  return p;
}

void FixCrc(Bytes& archive) {
  const std::size_t at = archive.size() - kArchiveTrailerSize;
  SetLe32(archive, at + kTrCrc, ZCrc(std::span<const std::uint8_t>(archive.data(), at)));
}

Bytes Join(const Parts& p, const Bytes& registry) {
  Bytes out = p.head;
  out.insert(out.end(), registry.begin(), registry.end());
  Bytes trailer = p.trailer;
  SetLe32(trailer, kTrRegOffset, static_cast<std::uint32_t>(p.head.size()));
  SetLe32(trailer, kTrRegSize, static_cast<std::uint32_t>(registry.size()));
  out.insert(out.end(), trailer.begin(), trailer.end());
  FixCrc(out);
  return out;
}

Bytes Join(const Parts& p) { return Join(p, ZCompress(p.records, 6)); }

std::size_t TrailerAt(const Bytes& archive) { return archive.size() - kArchiveTrailerSize; }

Bytes Extract(TLumZip& zip, int index) {
  MemoryStream out;
  EXPECT_TRUE(zip.ExtractStream(out, index));
  return out.Data();
}

// Claims to hold size bytes and forgets whatever is written, so the 4 GiB
// limits can be met without 4 GiB of data.
class HugeStream final : public Stream {
 public:
  explicit HugeStream(std::uint64_t size) : size_(size) {}
  std::size_t Read(void*, std::size_t) override {
    ++reads;
    return 0;
  }
  std::size_t Write(const void*, std::size_t count) override {
    position_ += count;
    size_ = std::max(size_, position_);
    written += count;
    return count;
  }
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override { position_ = position; }
  void SetSize(std::uint64_t size) override { size_ = size; }

  std::uint64_t written = 0;
  int reads = 0;

 private:
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// ---- Layout -----------------------------------------------------------------

// The record as the format lays it out, written here field by field.
Bytes ExpectedRecord(std::string_view name, std::uint32_t offset, std::uint32_t size, std::uint32_t stored, bool raw,
                     std::uint8_t level, std::uint32_t crc) {
  Bytes r(kArchiveEntrySize, 0);
  r[0] = static_cast<std::uint8_t>(name.size());
  std::memcpy(r.data() + 1, name.data(), name.size());
  r[kRecMark] = 0x20;
  SetLe32(r, kRecOffset, offset);
  SetLe32(r, kRecSize, size);
  SetLe32(r, kRecStored, stored);
  r[kRecRaw] = raw ? 1 : 0;
  r[kRecLevel] = level;
  SetLe32(r, kRecCrc, crc);
  return r;
}

TEST(LumZipLayout, MembersRegistryAndTrailerAreByteExact) {
  const Bytes prefix = ToBytes("MZ-runtime");
  const Bytes hello = ToBytes("hello");
  const Bytes page = TextLike(3000, 3);
  const Bytes archive = BuildArchive(
      prefix, {{"a.txt", hello, Level::fcNone}, {"Dir\\b.htm", page, Level::fcMaximum}}, Level::fcMaximum);

  const Bytes block = WholeCompress(page, 9);
  const std::size_t block_at = prefix.size() + hello.size();
  const std::size_t registry_at = block_at + block.size();
  EXPECT_EQ(Slice(archive, 0, prefix.size()), prefix);
  EXPECT_EQ(Slice(archive, prefix.size(), hello.size()), hello);
  EXPECT_EQ(Slice(archive, block_at, block.size()), block);

  Bytes records = ExpectedRecord("a.txt", 10, 5, 5, true, 0, ZCrc(hello));
  const Bytes second = ExpectedRecord("Dir\\b.htm", static_cast<std::uint32_t>(block_at), 3000,
                                      static_cast<std::uint32_t>(block.size()), false, 3, ZCrc(page));
  records.insert(records.end(), second.begin(), second.end());
  const Bytes registry = WholeCompress(records, 9);
  EXPECT_EQ(Slice(archive, registry_at, registry.size()), registry);

  ASSERT_EQ(archive.size(), registry_at + registry.size() + kArchiveTrailerSize);
  const Bytes trailer = Slice(archive, TrailerAt(archive), kArchiveTrailerSize);
  EXPECT_EQ(Le32(trailer, kTrCrc), ZCrc(std::span<const std::uint8_t>(archive.data(), TrailerAt(archive))));
  EXPECT_EQ(Le32(trailer, kTrCount), 2u);
  EXPECT_EQ(Le32(trailer, kTrFormat), 130u);
  EXPECT_EQ(Le32(trailer, kTrRegSize), registry.size());
  EXPECT_EQ(Le32(trailer, kTrRegOffset), registry_at);
  EXPECT_EQ(trailer[kTrFlag], 1);
  EXPECT_EQ(std::string(trailer.begin() + kTrSignature, trailer.begin() + kTrReserved), "LUMEBOOK");
  EXPECT_EQ(Slice(trailer, kTrReserved, 7), Bytes(7, 0));
}

// Each level deflates a member up to the pieced threshold exactly as
// libdeflate's one-shot zlib compress does at the mapped level, whether the
// content comes from memory or from another stream.
TEST(LumZipLayout, LevelsDeflateLikeLibdeflateCompress) {
  const struct {
    Level level;
    int zlib;
  } cases[] = {{Level::fcNone, 0}, {Level::fcFastest, 1}, {Level::fcDefault, -1}, {Level::fcMaximum, 9}};
  const Bytes content = TextLike(static_cast<std::size_t>(kPiecedDeflateThreshold), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    EXPECT_EQ(ZlibLevel(c.level), c.zlib);
    const TPackedMember from_memory = TLumZip::PackMember(content, c.level);
    FailingStream other(~std::uint64_t{0});
    other.inner().WriteBuffer(content.data(), content.size());
    const TPackedMember from_stream = TLumZip::PackMember(other, c.level);
    EXPECT_EQ(from_memory.crc, ZCrc(content));
    EXPECT_EQ(from_stream.crc, from_memory.crc);
    EXPECT_EQ(from_memory.size, content.size());
    if (c.level == Level::fcNone) {
      EXPECT_TRUE(from_memory.stored_raw);
      EXPECT_EQ(from_memory.level, 0);
      EXPECT_TRUE(from_memory.block.empty());
    } else {
      EXPECT_FALSE(from_memory.stored_raw);
      EXPECT_EQ(from_memory.level, static_cast<std::uint8_t>(c.level));
      EXPECT_EQ(from_memory.block, WholeCompress(content, c.zlib));
      EXPECT_EQ(ZUncompress(from_memory.block, content.size()), content);
    }
    EXPECT_EQ(from_stream.block, from_memory.block);
  }
}

// ---- Round trips --------------------------------------------------------------

// An archive as earlier versions wrote it, every block and the registry
// deflated whole by zlib, laid out byte by byte: it opens and every member
// comes back checked, also after members of this version were added to it.
TEST(LumZipRoundTrip, ArchivesEarlierVersionsWroteStillOpen) {
  const Bytes prefix = ToBytes("MZ-old-runtime");
  const std::vector<Member> old_members{{"index.htm", TextLike(30000, 40), Level::fcMaximum},
                                        {"big.js", TextLike(2 << 20, 41), Level::fcDefault},
                                        {"fast.htm", TextLike(9000, 42), Level::fcFastest},
                                        {"pic.jpg", RandomBytes(700, 43), Level::fcNone}};
  Bytes archive = prefix;
  Bytes records;
  for (const Member& m : old_members) {
    const bool raw = m.level == Level::fcNone;
    const Bytes block = raw ? m.content : ZCompress(m.content, ZlibLevel(m.level));
    const Bytes record = ExpectedRecord(m.name, static_cast<std::uint32_t>(archive.size()),
                                        static_cast<std::uint32_t>(m.content.size()),
                                        static_cast<std::uint32_t>(block.size()), raw,
                                        raw ? 0 : static_cast<std::uint8_t>(m.level), ZCrc(m.content));
    archive.insert(archive.end(), block.begin(), block.end());
    records.insert(records.end(), record.begin(), record.end());
  }
  Parts parts;
  parts.head = archive;
  parts.records = records;
  parts.trailer = Bytes(kArchiveTrailerSize, 0);
  SetLe32(parts.trailer, kTrCount, static_cast<std::uint32_t>(old_members.size()));
  SetLe32(parts.trailer, kTrFormat, 130);
  parts.trailer[kTrFlag] = 1;
  std::memcpy(parts.trailer.data() + kTrSignature, "LUMEBOOK", 8);
  MemoryStream stream(Join(parts, ZCompress(records, 9)));

  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  ASSERT_EQ(zip.GetFileCount(), 4);
  for (std::size_t i = 0; i < old_members.size(); ++i) EXPECT_EQ(Extract(zip, static_cast<int>(i)), old_members[i].content);

  // Appended to by this version: new members in pieces and whole, a new
  // registry, the old members untouched.
  const Bytes added = TextLike(kPiecedDeflateThreshold * 3, 44);
  MemoryStream source(added);
  zip.SetCompressionLevel(Level::fcMaximum);
  zip.AddStream(source, "new.js");
  ASSERT_TRUE(zip.FlushArchive());
  ASSERT_EQ(zip.GetFileCount(), 5);
  EXPECT_EQ(Slice(stream.Data(), 0, archive.size()), archive);
  for (std::size_t i = 0; i < old_members.size(); ++i) EXPECT_EQ(Extract(zip, static_cast<int>(i)), old_members[i].content);
  EXPECT_EQ(Extract(zip, 4), added);
}

TEST(LumZipRoundTrip, MembersOfManySizesAndLevelsBehindPrefixes) {
  const Level levels[] = {Level::fcNone, Level::fcFastest, Level::fcDefault, Level::fcMaximum};
  std::vector<Member> members;
  unsigned seed = 10;
  for (std::size_t size : {0u, 1u, 255u, 4096u, 70000u, 600000u}) {
    for (bool random : {false, true}) {
      const Level level = levels[seed % 4];
      members.push_back({"m" + std::to_string(seed) + (random ? ".bin" : ".htm"),
                         random ? RandomBytes(size, seed) : TextLike(size, seed), level});
      ++seed;
    }
  }
  for (std::size_t prefix_size : {0u, 1u, 4099u}) {
    SCOPED_TRACE("prefix " + std::to_string(prefix_size));
    const Bytes prefix = RandomBytes(prefix_size, 99);
    MemoryStream stream(BuildArchive(prefix, members));
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    ASSERT_TRUE(zip.OpenArchive());
    ASSERT_EQ(zip.GetFileCount(), static_cast<int>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      SCOPED_TRACE(m.name);
      TArchiveEntry e;
      zip.GetFileInfo(static_cast<int>(i), e);
      if (i == 0) {
        EXPECT_EQ(e.data_offset, prefix_size);
      }
      EXPECT_EQ(e.name, m.name);
      EXPECT_EQ(e.size, m.content.size());
      EXPECT_EQ(e.crc, ZCrc(m.content));
      const Bytes deflated = WholeCompress(m.content, ZlibLevel(m.level));
      const bool raw = m.level == Level::fcNone || deflated.size() >= m.content.size();
      EXPECT_EQ(e.stored_raw, raw);
      EXPECT_EQ(e.level, raw ? 0 : static_cast<std::uint8_t>(m.level));
      EXPECT_EQ(e.stored_size, raw ? m.content.size() : deflated.size());
      if (m.name.ends_with(".bin")) {
        EXPECT_TRUE(e.stored_raw) << "random data never shrinks";
      }
      if (m.name.ends_with(".htm") && m.content.size() >= 255 && m.level != Level::fcNone) {
        EXPECT_FALSE(e.stored_raw);
      }

      MemoryStream by_index(ToBytes("stale content"));
      EXPECT_TRUE(zip.ExtractStream(by_index, static_cast<int>(i)));
      EXPECT_EQ(by_index.Data(), m.content);
      EXPECT_EQ(by_index.Position(), m.content.size());
      MemoryStream by_name;
      zip.ExtractStreamByName(by_name, m.name);
      EXPECT_EQ(by_name.Data(), m.content);
    }
  }
}

TEST(LumZipRoundTrip, MembersAddedAfterReopeningFollowTheOldTrailer) {
  MemoryStream stream(BuildArchive(kSmallPrefix, SmallMembers()));
  const std::uint64_t first_size = stream.Size();
  const Bytes extra = TextLike(9000, 5);
  {
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    ASSERT_TRUE(zip.OpenArchive());
    MemoryStream source(extra);
    zip.AddStream(source, "later.htm");
    ASSERT_TRUE(zip.FlushArchive());
  }
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  ASSERT_EQ(zip.GetFileCount(), 4);
  TArchiveEntry later;
  zip.GetFileInfo(3, later);
  EXPECT_EQ(later.data_offset, first_size);
  EXPECT_EQ(Extract(zip, 3), extra);
  const auto old = SmallMembers();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Extract(zip, i), old[static_cast<std::size_t>(i)].content);
}

// ---- Edge cases ---------------------------------------------------------------

TEST(LumZipEdge, EmptyStreamOpensEmptyAndFinishesAsRegistryAndTrailer) {
  MemoryStream stream;
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  EXPECT_EQ(zip.GetFileCount(), 0);
  EXPECT_EQ(zip.Trailer().count, 0u);
  ASSERT_TRUE(zip.FlushArchive());
  EXPECT_EQ(zip.GetFileCount(), 0);

  const Bytes& data = stream.Data();
  const Bytes empty_registry = WholeCompress({}, -1);
  ASSERT_EQ(data.size(), empty_registry.size() + kArchiveTrailerSize);
  EXPECT_EQ(Slice(data, 0, empty_registry.size()), empty_registry);
  EXPECT_EQ(Le32(data, TrailerAt(data) + kTrCount), 0u);
  EXPECT_EQ(Le32(data, TrailerAt(data) + kTrRegOffset), 0u);
  EXPECT_EQ(Le32(data, TrailerAt(data) + kTrRegSize), empty_registry.size());
}

TEST(LumZipEdge, EmptyMemberIsRawWithZeroCrc) {
  MemoryStream stream(BuildArchive({}, {{"empty.txt", {}, Level::fcMaximum}}));
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  TArchiveEntry e;
  zip.GetFileInfo(0, e);
  EXPECT_TRUE(e.stored_raw);
  EXPECT_EQ(e.size, 0u);
  EXPECT_EQ(e.stored_size, 0u);
  EXPECT_EQ(e.crc, 0u);
  EXPECT_EQ(e.level, 0);
  EXPECT_EQ(e.data_offset, 0u);
  MemoryStream out(ToBytes("old"));
  EXPECT_TRUE(zip.ExtractStream(out, 0));
  EXPECT_EQ(out.Size(), 0u);
}

// Deflated data is kept only when it is shorter than the content: at equal
// length the member is stored raw.
TEST(LumZipEdge, DeflatedLengthMustBeBelowTheSize) {
  // Each byte of text added to incompressible data grows the zlib stream by
  // 0 or 1 bytes, so some mix deflates to exactly its own length.
  const Bytes noise = RandomBytes(1000, 11);
  const Bytes text = TextLike(3000, 12);
  const auto mix = [&](std::size_t n) {
    Bytes b(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    b.insert(b.end(), noise.begin(), noise.end());
    return b;
  };
  for (std::ptrdiff_t margin : {0, 1}) {
    SCOPED_TRACE(margin);
    std::size_t n = 0;
    while (n < text.size() && static_cast<std::ptrdiff_t>(WholeCompress(mix(n), 9).size()) !=
                                  static_cast<std::ptrdiff_t>(mix(n).size()) - margin) {
      ++n;
    }
    ASSERT_LT(n, text.size());
    const TPackedMember packed = TLumZip::PackMember(mix(n), Level::fcMaximum);
    EXPECT_EQ(packed.stored_raw, margin == 0);
    EXPECT_EQ(packed.block.size(), margin == 0 ? 0 : mix(n).size() - 1);
  }
}

// Of names that differ only in letter case (FAQ.html beside faq.html) each
// finds its own member; a name in another case finds the first.
TEST(LumZipEdge, NamesFindTheirOwnMemberElseTheFirstInAnyLetterCase) {
  MemoryStream stream(BuildArchive({}, {{"tree.dat", ToBytes("first"), Level::fcNone},
                                        {"TREE.DAT", ToBytes("second"), Level::fcNone},
                                        {"Käse\\Ölfeld.htm", ToBytes("umlaut"), Level::fcNone},
                                        {"TREE.DAT", ToBytes("third"), Level::fcNone}}));
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  EXPECT_EQ(zip.GetFileCount(), 4);
  const std::pair<const char*, const char*> cases[] = {
      {"tree.dat", "first"}, {"TREE.DAT", "second"}, {"Tree.Dat", "first"}};
  for (const auto& [name, content] : cases) {
    MemoryStream out;
    zip.ExtractStreamByName(out, name);
    EXPECT_EQ(out.Text(), content) << name;
  }
  EXPECT_EQ(zip.IndexOfName("KÄSE\\ÖLFELD.HTM"), 2);
  EXPECT_EQ(zip.IndexOfName("tree.da"), -1);
}

// The table of names is made by the first lookup; members added after it
// are found too, and the first of two equal names stays the one found.
TEST(LumZipEdge, NamesAddedAfterTheFirstLookupAreFound) {
  MemoryStream stream;
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  zip.SetCompressionLevel(Level::fcNone);
  const auto add = [&](const std::string& name) {
    MemoryStream source(ToBytes(name));
    zip.AddStream(source, name);
  };
  add("a.htm");
  EXPECT_EQ(zip.IndexOfName("A.HTM"), 0);
  EXPECT_EQ(zip.IndexOfName("b.htm"), -1);
  add("b.htm");
  add("A.htm");
  EXPECT_EQ(zip.IndexOfName("B.HTM"), 1);
  EXPECT_EQ(zip.IndexOfName("a.HTM"), 0);
  EXPECT_EQ(zip.IndexOfName("A.htm"), 2);
  ASSERT_TRUE(zip.FlushArchive());
  EXPECT_EQ(zip.IndexOfName("b.htm"), 1);
  EXPECT_EQ(zip.IndexOfName("a.htm"), 0);
  EXPECT_EQ(zip.IndexOfName("A.htm"), 2);
}

TEST(LumZipEdge, LongNamesAreCutTo255Bytes) {
  const std::string ascii(300, 'n');
  // 254 ASCII bytes and a two-byte letter: cutting at 255 would split it.
  const std::string utf8 = std::string(254, 'u') + "é.htm";
  MemoryStream stream(BuildArchive({}, {{ascii, ToBytes("a"), Level::fcNone}, {utf8, ToBytes("u"), Level::fcNone}}));
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  TArchiveEntry e;
  zip.GetFileInfo(0, e);
  EXPECT_EQ(e.name, ascii.substr(0, 255));
  zip.GetFileInfo(1, e);
  EXPECT_EQ(e.name, std::string(254, 'u'));

  EXPECT_EQ(zip.IndexOfName(ascii), -1);
  MemoryStream out(ToBytes("stale"));
  zip.ExtractStreamByName(out, ascii);
  EXPECT_EQ(out.Size(), 0u);
  zip.ExtractStreamByName(out, ascii.substr(0, 255));
  EXPECT_EQ(out.Text(), "a");
}

// ---- Damage -------------------------------------------------------------------

void ExpectRefused(const Bytes& archive, const std::string& what) {
  SCOPED_TRACE(what);
  MemoryStream stream(archive);
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  EXPECT_ERROR_MSG(zip.OpenArchive(), "Unable To Read Stream");
  EXPECT_EQ(zip.ArchiveStream(), nullptr);
  EXPECT_EQ(zip.Trailer().count, 0u);
  EXPECT_ERROR_MSG(zip.GetFileCount(), "No archive is currently open");
}

// Every byte, in the prefix, a member, the registry or the trailer, counts.
TEST(LumZipDamage, AnyChangedByteFailsToOpen) {
  const Bytes archive = SmallArchive();
  for (std::size_t at = 0; at < archive.size(); ++at) {
    Bytes damaged = archive;
    damaged[at] ^= 0x01;
    MemoryStream stream(damaged);
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    EXPECT_ERROR_MSG(zip.OpenArchive(), "Unable To Read Stream");
    ASSERT_EQ(zip.ArchiveStream(), nullptr) << "byte " << at;
  }
}

TEST(LumZipDamage, StreamsWithoutAValidTrailerFailToOpen) {
  const Bytes archive = SmallArchive();
  ExpectRefused(ToBytes("x"), "one byte");
  ExpectRefused(Bytes(35, 0), "35 zero bytes");
  ExpectRefused(Bytes(36, 0), "a zero trailer");
  ExpectRefused(RandomBytes(5000, 7), "a prefix without archive");
  ExpectRefused(Slice(archive, 0, archive.size() - 1), "last byte missing");
  ExpectRefused(Slice(archive, 1, archive.size() - 1), "first byte missing");
  Bytes longer = archive;
  longer.push_back(0);
  ExpectRefused(longer, "a byte after the trailer");
}

// Trailers and registries with a correct CRC whose numbers do not fit the
// stream: refused without reading past the stream or allocating for them.
TEST(LumZipDamage, InconsistentTrailerOrRegistryWithValidCrcFailsToOpen) {
  const Parts base = Split(SmallArchive());
  struct Case {
    const char* what;
    std::function<Bytes(Parts)> make;
  };
  const auto patch_trailer = [](std::size_t field, std::uint32_t value) {
    return [=](Parts p) {
      Bytes a = Join(p);
      SetLe32(a, TrailerAt(a) + field, value);
      FixCrc(a);
      return a;
    };
  };
  const auto patch_record = [](std::size_t record, std::size_t field, std::uint32_t value) {
    return [=](Parts p) {
      SetLe32(p.records, record * kArchiveEntrySize + field, value);
      return Join(p);
    };
  };
  const std::uint32_t registry_offset = static_cast<std::uint32_t>(base.head.size());
  const Case cases[] = {
      {"count of four billion", patch_trailer(kTrCount, 0xFFFFFFFFu)},
      {"count one too many", patch_trailer(kTrCount, 4)},
      {"count one too few", patch_trailer(kTrCount, 2)},
      {"count zero", patch_trailer(kTrCount, 0)},
      {"format 131", patch_trailer(kTrFormat, 131)},
      {"registry offset one late", patch_trailer(kTrRegOffset, registry_offset + 1)},
      {"registry offset past the end", patch_trailer(kTrRegOffset, 0xFFFFFFF0u)},
      {"registry size past the end", patch_trailer(kTrRegSize, 0xFFFFFFF0u)},
      {"registry size one short", [](Parts p) {
         Bytes a = Join(p);
         SetLe32(a, TrailerAt(a) + kTrRegSize, Le32(a, TrailerAt(a) + kTrRegSize) - 1);
         FixCrc(a);
         return a;
       }},
      {"registry flag 2", [](Parts p) {
         Bytes a = Join(p);
         a[TrailerAt(a) + kTrFlag] = 2;
         FixCrc(a);
         return a;
       }},
      {"registry flag 0 on a deflated registry", [](Parts p) {
         Bytes a = Join(p);
         a[TrailerAt(a) + kTrFlag] = 0;
         FixCrc(a);
         return a;
       }},
      {"signature", [](Parts p) {
         Bytes a = Join(p);
         a[TrailerAt(a) + kTrSignature + 7] = 'X';
         FixCrc(a);
         return a;
       }},
      {"reserved byte", [](Parts p) {
         Bytes a = Join(p);
         a[TrailerAt(a) + kTrReserved + 6] = 1;
         FixCrc(a);
         return a;
       }},
      {"registry inflates to one record more", [](Parts p) {
         p.records.resize(p.records.size() + kArchiveEntrySize, 0);
         return Join(p);
       }},
      {"registry inflates to a byte less", [](Parts p) {
         p.records.pop_back();
         return Join(p);
       }},
      {"registry with a byte after its zlib stream", [](Parts p) {
         Bytes registry = ZCompress(p.records, 6);
         registry.push_back(0);
         return Join(p, registry);
       }},
      {"a byte between registry and trailer", [](Parts p) {
         Bytes a = Join(p);
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(TrailerAt(a)), 0);
         FixCrc(a);
         return a;
       }},
      {"registry that is no zlib stream", [](Parts p) { return Join(p, RandomBytes(200, 5)); }},
      {"registry with a damaged Adler-32", [](Parts p) {
         Bytes registry = ZCompress(p.records, 6);
         registry.back() ^= 0x10;
         return Join(p, registry);
       }},
      {"data offset past the registry", patch_record(1, kRecOffset, registry_offset + 1)},
      {"data offset of four billion", patch_record(0, kRecOffset, 0xFFFFFF00u)},
      {"stored size past the registry", patch_record(0, kRecStored, registry_offset)},
      {"stored size of four billion", patch_record(1, kRecStored, 0xFFFFFFFFu)},
  };
  for (const Case& c : cases) ExpectRefused(c.make(base), c.what);
}

// The reading side also takes a registry stored as raw records.
// Records of empty members cost no bytes before the registry, so a small
// file could declare millions of them; beyond one per byte of member data
// (and 65,536 more) the count is refused before records are held.
TEST(LumZipDamage, ACountBeyondTheMembersPresentIsRefused) {
  Parts p = Split(SmallArchive());
  const Bytes empty_record = Slice(p.records, p.records.size() - kArchiveEntrySize, kArchiveEntrySize);
  for (const std::size_t extra : {std::size_t{1000}, std::size_t{200000}}) {
    Parts q = p;
    for (std::size_t i = 0; i < extra; ++i) q.records.insert(q.records.end(), empty_record.begin(), empty_record.end());
    SetLe32(q.trailer, kTrCount, static_cast<std::uint32_t>(q.records.size() / kArchiveEntrySize));
    MemoryStream stream(Join(q));
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    if (extra == 1000) {
      ASSERT_TRUE(zip.OpenArchive()) << "a thousand empty members are a real archive's";
      EXPECT_EQ(zip.GetFileCount(), static_cast<int>(q.records.size() / kArchiveEntrySize));
    } else {
      EXPECT_ERROR_MSG(zip.OpenArchive(), "Unable To Read Stream");
    }
  }
}

TEST(LumZipDamage, RawRegistryOpens) {
  Parts p = Split(SmallArchive());
  Bytes a = Join(p, p.records);
  a[TrailerAt(a) + kTrFlag] = 0;
  FixCrc(a);
  MemoryStream stream(a);
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  const auto members = SmallMembers();
  ASSERT_EQ(zip.GetFileCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Extract(zip, i), members[static_cast<std::size_t>(i)].content);
}

// Damage that the trailer CRC no longer reveals, because it was computed
// again over the damaged bytes: each member is checked when extracted.
TEST(LumZipDamage, DamagedMembersFailOnExtraction) {
  const Bytes archive = SmallArchive();
  const Parts base = Split(archive);
  const auto members = SmallMembers();
  const std::size_t text_at = kSmallPrefix.size();  // member 0, deflated
  const std::size_t pic_at = text_at + Le32(base.records, kRecStored);
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    int index;
    std::string message;
  };
  const auto flip = [&](std::size_t at) {
    return [&, at]() {
      Bytes a = archive;
      a[at] ^= 0x40;
      FixCrc(a);
      return a;
    };
  };
  const auto patch_record = [&](std::size_t record, std::size_t field, std::uint32_t value) {
    return [=]() {
      Parts p = base;
      SetLe32(p.records, record * kArchiveEntrySize + field, value);
      return Join(p);
    };
  };
  const Case cases[] = {
      {"deflated data", flip(text_at + 40), 0, "File is corrupt"},
      {"Adler-32 of a deflated member", flip(pic_at - 1), 0, "File is corrupt"},
      {"raw data", flip(pic_at + 7), 1, "File (1) failed CRC check"},
      {"CRC in the record", patch_record(1, kRecCrc, 0x12345678u), 1, "File (1) failed CRC check"},
      {"huge size of a deflated member", patch_record(0, kRecSize, 0xFFFFFF00u), 0, "File is corrupt"},
      {"size one short of the deflated content", patch_record(0, kRecSize, 4999), 0, "File is corrupt"},
      {"size one past the deflated content", patch_record(0, kRecSize, 5001), 0, "File is corrupt"},
      {"stored size cutting the zlib stream", patch_record(0, kRecStored, Le32(base.records, kRecStored) - 1), 0,
       "File is corrupt"},
      {"raw member whose size differs from its stored size", patch_record(1, kRecSize, 299), 1, "File is corrupt"},
      {"raw flag on a deflated member", [&]() {
         Parts p = base;
         p.records[kRecRaw] = 1;
         return Join(p);
       }, 0, "File is corrupt"},
      {"deflated flag on a raw member", [&]() {
         Parts p = base;
         p.records[kArchiveEntrySize + kRecRaw] = 0;
         return Join(p);
       }, 1, "File is corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream(c.make());
    TLumZip zip;
    int corrupt_events = 0;
    zip.OnCorrupt = [&](TLumZip&) { ++corrupt_events; };
    zip.SetArchiveStream(&stream);
    ASSERT_TRUE(zip.OpenArchive());
    TArchiveEntry e;
    zip.GetFileInfo(c.index, e);
    MemoryStream out;
    EXPECT_ERROR_MSG(zip.ExtractStream(out, c.index), c.message);
    if (c.message == "File is corrupt") {
      EXPECT_EQ(corrupt_events, 1);
      EXPECT_EQ(out.Data(), Slice(stream.Data(), e.data_offset, e.stored_size)) << "holds the stored bytes";
    } else {
      EXPECT_EQ(corrupt_events, 0);
      EXPECT_EQ(out.Size(), e.size) << "holds the extracted content";
    }
    MemoryStream by_name(ToBytes("stale"));
    zip.ExtractStreamByName(by_name, e.name);
    EXPECT_EQ(by_name.Size(), 0u);
    const int other = 1 - c.index;
    EXPECT_EQ(Extract(zip, other), members[static_cast<std::size_t>(other)].content) << "the rest still reads";
  }
}

// ---- State and calling errors -----------------------------------------------

TEST(LumZipState, CallsWithoutBoundStreamAreRefused) {
  TLumZip zip;
  MemoryStream source(ToBytes("data"));
  MemoryStream out(ToBytes("kept"));
  EXPECT_ERROR_MSG(zip.OpenArchive(), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.GetFileCount(), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.AddStream(source, "a"), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.FlushArchive(), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.ExtractStream(out, 0), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.ExtractStreamByName(out, "a"), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.ExtractStoredBlock(out, 0), "No archive is currently open");
  EXPECT_EQ(out.Text(), "kept");

  // Unbinding after an open leaves nothing reachable through the old registry.
  MemoryStream stream(SmallArchive());
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  zip.CloseArchive();
  EXPECT_EQ(zip.ArchiveStream(), nullptr);
  EXPECT_ERROR_MSG(zip.GetFileCount(), "No archive is currently open");
  EXPECT_ERROR_MSG(zip.ExtractStream(out, 0), "No archive is currently open");
}

TEST(LumZipState, IndexOutsideTheRegistryIsRefused) {
  MemoryStream stream(SmallArchive());
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  for (int index : {-1, 3, 1000}) {
    TArchiveEntry e;
    EXPECT_ERROR_MSG(zip.GetFileInfo(index, e), "Index out of bounds");
    MemoryStream out(ToBytes("stale"));
    EXPECT_ERROR_MSG(zip.ExtractStream(out, index), "Index out of bounds");
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_ERROR_MSG(zip.ExtractStoredBlock(out, index), "Index out of bounds");
  }
}

TEST(LumZipState, MissingNameLeavesDestinationEmpty) {
  MemoryStream stream(SmallArchive());
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  MemoryStream out(ToBytes("stale"));
  zip.ExtractStreamByName(out, "nothing.htm");
  EXPECT_EQ(out.Size(), 0u);
  EXPECT_EQ(zip.IndexOfName("nothing.htm"), -1);
}

TEST(LumZipState, ResetKeepsStreamAndForgetsRegistry) {
  MemoryStream stream(SmallArchive());
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  zip.ResetArchive();
  EXPECT_EQ(zip.ArchiveStream(), &stream);
  EXPECT_EQ(zip.GetFileCount(), 0);
  EXPECT_EQ(zip.Trailer().format, 0u);
  EXPECT_EQ(zip.IndexOfName("pic.jpg"), -1);
}

// ---- Limits -------------------------------------------------------------------

TEST(LumZipLimits, NothingIsWrittenThatWouldReachPast4GiB) {
  HugeStream archive(0);
  TLumZip zip;
  zip.SetCompressionLevel(Level::fcNone);
  zip.SetArchiveStream(&archive);
  ASSERT_TRUE(zip.OpenArchive());

  // A prefix that leaves room for exactly 255 more bytes.
  archive.SetSize(0xFFFFFF00u);
  MemoryStream fits(RandomBytes(255, 1));
  zip.AddStream(fits, "fits.bin");
  EXPECT_EQ(archive.written, 255u);
  EXPECT_EQ(zip.Trailer().registry_offset, 0xFFFFFFFFu);
  TArchiveEntry e;
  zip.GetFileInfo(0, e);
  EXPECT_EQ(e.data_offset, 0xFFFFFF00u);

  MemoryStream one_more(ToBytes("x"));
  EXPECT_ERROR_MSG(zip.AddStream(one_more, "one.bin"),
                   "Unable to add one.bin to the archive: the archive would reach past 4 GiB");
  EXPECT_EQ(archive.written, 255u);
  EXPECT_EQ(zip.GetFileCount(), 1);

  HugeStream too_big_source(0x100000000u);
  EXPECT_ERROR_MSG(zip.AddStream(too_big_source, "big.bin"),
                   "Unable to add big.bin to the archive: it is larger than 4 GiB");
  EXPECT_EQ(too_big_source.reads, 0);
  EXPECT_THROW(TLumZip::PackMember(too_big_source, Level::fcDefault), Error);

  archive.SetSize(0x100000000u);
  EXPECT_ERROR_MSG(zip.AddStream(one_more, "one.bin"),
                   "Unable to add one.bin to the archive: the archive would reach past 4 GiB");
  EXPECT_ERROR_MSG(zip.FlushArchive(), "Unable to finish the archive: the archive would reach past 4 GiB");
  EXPECT_EQ(archive.written, 255u);
}

// ---- Stream errors --------------------------------------------------------------

TEST(LumZipStreams, ErrorsOfTheStreamsPassThrough) {
  const Bytes content = RandomBytes(100, 3);
  {
    SCOPED_TRACE("archive refuses writes");
    FailingStream archive(0);
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    ASSERT_TRUE(zip.OpenArchive());
    MemoryStream source(content);
    EXPECT_ERROR_MSG(zip.AddStream(source, "a.bin"), "Stream write error");
    EXPECT_EQ(zip.GetFileCount(), 0);
  }
  {
    SCOPED_TRACE("archive refuses the registry");
    FailingStream archive(content.size());
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    ASSERT_TRUE(zip.OpenArchive());
    MemoryStream source(content);
    zip.AddStream(source, "a.bin");
    EXPECT_ERROR_MSG(zip.FlushArchive(), "Stream write error");
  }
  {
    SCOPED_TRACE("source refuses reads");
    MemoryStream archive;
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    ASSERT_TRUE(zip.OpenArchive());
    FailingStream source(10);
    source.inner().WriteBuffer(content.data(), content.size());
    EXPECT_ERROR_MSG(zip.AddStream(source, "a.bin"), "Stream read error");
    EXPECT_EQ(zip.GetFileCount(), 0);
    EXPECT_EQ(archive.Size(), 0u);
  }
  const Bytes archive_bytes = SmallArchive();
  {
    SCOPED_TRACE("archive refuses reads while summed");
    FailingStream archive(10);
    archive.inner().WriteBuffer(archive_bytes.data(), archive_bytes.size());
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    EXPECT_ERROR_MSG(zip.OpenArchive(), "Stream read error");
  }
  {
    SCOPED_TRACE("archive refuses reads after opening");
    // Opening reads the bytes before the trailer, the trailer and the
    // registry once each; the next read is the member's.
    const std::uint64_t registry_size = Le32(archive_bytes, TrailerAt(archive_bytes) + kTrRegSize);
    FailingStream archive(archive_bytes.size() + registry_size);
    archive.inner().WriteBuffer(archive_bytes.data(), archive_bytes.size());
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    ASSERT_TRUE(zip.OpenArchive());
    MemoryStream out;
    EXPECT_ERROR_MSG(zip.ExtractStream(out, 0), "Stream read error");
  }
}

// ---- Events and progress --------------------------------------------------------

TEST(LumZipEvents, ProgressReportsEachOperation) {
  std::vector<std::pair<std::string, int>> log;
  const auto reports = [&](std::string_view message) {
    std::vector<int> out;
    for (const auto& [m, p] : log) {
      if (m == message) out.push_back(p);
    }
    return out;
  };
  MemoryStream stream;
  auto zip = std::make_unique<TLumZip>();
  zip->OnProgress = [&](std::string_view m, int p) { log.emplace_back(std::string(m), p); };
  zip->SetArchiveStream(&stream);
  zip->OpenArchive();
  MemoryStream source(TextLike(600 * 1024, 6));
  zip->AddStream(source, "big.htm");
  const auto updating = reports("Updating big.htm");
  ASSERT_GE(updating.size(), 2u);
  EXPECT_TRUE(std::is_sorted(updating.begin(), updating.end()));
  EXPECT_EQ(updating.front(), 0);
  EXPECT_EQ(updating.back(), 100);

  log.clear();
  zip->FlushArchive();
  EXPECT_FALSE(reports("Writing archive registry").empty());
  const auto registry = reports("Extracting archive registry");
  ASSERT_FALSE(registry.empty());
  EXPECT_EQ(registry.back(), 100);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), std::make_pair(std::string("Clear"), 0));

  log.clear();
  MemoryStream out;
  zip->ExtractStream(out, 0);
  const auto extracting = reports("Extracting big.htm");
  ASSERT_GE(extracting.size(), 2u);
  EXPECT_EQ(extracting.front(), 0);
  EXPECT_EQ(extracting.back(), 100);

  log.clear();
  zip->ExtractStreamByName(out, "missing");
  EXPECT_EQ(log, (std::vector<std::pair<std::string, int>>{{"Clear", 0}}));

  log.clear();
  zip.reset();
  EXPECT_TRUE(log.empty()) << "no reports while destroyed";
}

TEST(LumZipEvents, OpenedHandlerRunsOnceAndItsFailureFailsTheOpen) {
  MemoryStream stream(SmallArchive());
  TLumZip zip;
  int opened = 0;
  zip.OnArchiveOpened = [&](TLumZip& sender) {
    EXPECT_EQ(&sender, &zip);
    EXPECT_EQ(sender.GetFileCount(), 3);
    ++opened;
  };
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  EXPECT_EQ(opened, 1);

  zip.OnArchiveOpened = [](TLumZip&) { throw Error("handler failed"); };
  EXPECT_ERROR_MSG(zip.OpenArchive(), "Unable To Read Stream");
  EXPECT_EQ(zip.ArchiveStream(), nullptr);
}

// ---- Packing apart from appending -----------------------------------------------

TEST(LumZipPack, MembersPackedOnThreadsAppendToTheSameBytes) {
  std::vector<Member> members;
  for (unsigned i = 0; i < 12; ++i) {
    const std::size_t size = 1000u + 37000u * i;
    members.push_back({"page" + std::to_string(i) + ".htm", i % 3 == 2 ? RandomBytes(size, i) : TextLike(size, i),
                       static_cast<Level>(i % 4)});
  }
  const Bytes prefix = ToBytes("prefix bytes");
  const Bytes sequential = BuildArchive(prefix, members);

  std::vector<TPackedMember> packed(members.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < members.size(); ++i) {
    workers.emplace_back([&, i] { packed[i] = TLumZip::PackMember(members[i].content, members[i].level); });
  }
  for (auto& w : workers) w.join();

  MemoryStream stream;
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  stream.WriteBuffer(prefix.data(), prefix.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    MemoryStream source(members[i].content);
    zip.AppendMember(packed[i], source, members[i].name);
  }
  ASSERT_TRUE(zip.FlushArchive());
  EXPECT_EQ(stream.Data(), sequential);

  MemoryStream other(ToBytes("not what was packed"));
  EXPECT_ERROR_MSG(zip.AppendMember(packed[2], other, "page2.htm"),
                   "Unable to add page2.htm to the archive: its content changed after packing");
}

TEST(LumZipPack, StoredBlockIsTheZlibStreamAroundARawDeflateBody) {
  const Bytes page = TextLike(20000, 8);
  const Bytes picture = RandomBytes(500, 9);
  MemoryStream stream(BuildArchive({}, {{"p.htm", page, Level::fcMaximum}, {"p.jpg", picture, Level::fcMaximum}}));
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  ASSERT_TRUE(zip.OpenArchive());
  MemoryStream block(ToBytes("stale"));
  zip.ExtractStoredBlock(block, 0);
  EXPECT_EQ(block.Data(), WholeCompress(page, 9));

  // The body between header and Adler-32 inflates as raw deflate data.
  const Bytes body = Slice(block.Data(), kZlibHeaderSize, block.Size() - kZlibHeaderSize - kZlibAdlerSize);
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(page.size());
  z.next_in = body.data();
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  inflateEnd(&z);
  EXPECT_EQ(out, page);

  zip.ExtractStoredBlock(block, 1);
  EXPECT_EQ(block.Data(), picture);
}

// ---- Large members in pieces ---------------------------------------------------

// Members above the pieced threshold: one zlib stream that inflates back to
// the content, the same bytes on any number of threads and from memory or
// from a stream read piece by piece, and about as small as zlib's one-shot
// deflate of the whole at the same level.
TEST(LumZipPieces, LargeMembersAreOneZlibStreamWhateverTheThreads) {
  const std::size_t piece = kDeflatePieceSize;
  const auto threshold = static_cast<std::size_t>(kPiecedDeflateThreshold);
  const struct {
    std::size_t size;
    bool random;
  } cases[] = {{threshold + 1, false}, {threshold + piece, false}, {5 * threshold + 77, false},
               {16 * piece, false},    {threshold + 5000, true}};
  for (const auto& c : cases) {
    const Bytes content = c.random ? RandomBytes(c.size, 31) : TextLike(c.size, 32);
    for (const Level level : {Level::fcFastest, Level::fcDefault, Level::fcMaximum}) {
      SCOPED_TRACE(std::to_string(c.size) + (c.random ? " random" : " text") + " level " +
                   std::to_string(static_cast<int>(level)));
      const TPackedMember one = TLumZip::PackMember(content, level, 1);
      const TPackedMember many = TLumZip::PackMember(content, level, 7);
      FailingStream other(~std::uint64_t{0});
      other.inner().WriteBuffer(content.data(), content.size());
      const TPackedMember streamed = TLumZip::PackMember(other, level);
      EXPECT_EQ(one.crc, ZCrc(content));
      EXPECT_EQ(many.crc, one.crc);
      EXPECT_EQ(streamed.crc, one.crc);
      EXPECT_EQ(many.block, one.block);
      EXPECT_EQ(streamed.block, one.block);
      EXPECT_EQ(one.stored_raw, c.random);
      if (c.random) {
        EXPECT_TRUE(one.block.empty());
        EXPECT_TRUE(streamed.stored_raw);
        continue;
      }
      EXPECT_EQ(one.level, static_cast<std::uint8_t>(level));
      EXPECT_EQ(ZUncompress(one.block, content.size()), content);
      const Bytes whole = ZCompress(content, ZlibLevel(level));
      EXPECT_EQ(Slice(one.block, 0, 2), Slice(whole, 0, 2)) << "the header names the level as zlib's does";
      EXPECT_LT(one.block.size(), whole.size() + whole.size() / 100);
    }
  }
}

// A large member in an archive extracts checked, and the registry of many
// members (larger than the threshold itself) is deflated the same on any
// number of threads.
TEST(LumZipPieces, LargeMembersAndRegistriesRoundTripOnThreads) {
  // Enough members that the registry read back is decoded on all cores; a
  // name given twice still finds its first member.
  std::vector<Member> members{{"big.js", TextLike(3 << 20, 33), Level::fcMaximum}};
  for (int i = 0; i < 4500; ++i) members.push_back({"p" + std::to_string(i) + ".htm", TextLike(40, i), Level::fcFastest});
  members.push_back({"P10.HTM", ToBytes("again"), Level::fcNone});
  std::vector<Bytes> archives;
  for (unsigned threads : {1u, 5u}) {
    MemoryStream stream;
    TLumZip zip;
    zip.SetThreads(threads);
    zip.SetArchiveStream(&stream);
    zip.OpenArchive();
    for (const Member& m : members) {
      zip.SetCompressionLevel(m.level);
      MemoryStream source(m.content);
      zip.AddStream(source, m.name);
    }
    ASSERT_TRUE(zip.FlushArchive());
    ASSERT_GT(std::uint64_t{zip.Trailer().count} * kArchiveEntrySize, kPiecedRecordThreshold);
    EXPECT_EQ(Extract(zip, 0), members[0].content);
    EXPECT_EQ(Extract(zip, 4000), members[4000].content);
    EXPECT_EQ(zip.GetFileCount(), 4502);
    EXPECT_EQ(zip.IndexOfName("p10.htm"), 11);
    EXPECT_EQ(Extract(zip, 4501), ToBytes("again"));
    archives.push_back(stream.Data());
  }
  EXPECT_EQ(archives[0], archives[1]);
}

// A large registry is laid out and deflated a batch of pieces at a time;
// the stream is the one the records deflated in pieces all at once give, at
// every level and on any number of threads, for a registry just above the
// threshold, one that ends on a piece's end (4,096 records are 35 pieces)
// and one of several batches.
TEST(LumZipPieces, ARegistryDeflatedInBatchesIsTheOneDeflatedAtOnce) {
  for (const std::size_t count : {std::size_t{937}, std::size_t{4096}, std::size_t{9001}}) {
    for (const Level level : {Level::fcFastest, Level::fcDefault, Level::fcMaximum}) {
      for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(count) + " members, level " + std::to_string(static_cast<int>(level)) + ", " +
                     std::to_string(threads) + " threads");
        MemoryStream stream;
        TLumZip zip;
        zip.SetThreads(threads);
        zip.SetArchiveStream(&stream);
        zip.OpenArchive();
        zip.SetCompressionLevel(Level::fcFastest);
        for (std::size_t i = 0; i < count; ++i) {
          MemoryStream source(ToBytes(i % 5 == 0 ? "" : "page " + std::to_string(i)));
          zip.AddStream(source, "chapter" + std::to_string(i / 100) + "\\page" + std::to_string(i) + ".htm");
        }
        zip.SetCompressionLevel(level);
        ASSERT_TRUE(zip.FlushArchive());
        ASSERT_EQ(zip.GetFileCount(), static_cast<int>(count));
        const Parts parts = Split(stream.Data());
        ASSERT_GT(parts.records.size(), kPiecedRecordThreshold);
        std::uint32_t crc = 0;
        const Bytes at_once = DeflateInPieces(parts.records, ZlibLevel(level), 1, crc, kRecordPieceSize);
        EXPECT_TRUE(Slice(stream.Data(), parts.head.size(), Le32(parts.trailer, kTrRegSize)) == at_once);
        TArchiveEntry last;
        zip.GetFileInfo(static_cast<int>(count) - 1, last);
        EXPECT_EQ(last.name, "chapter" + std::to_string((count - 1) / 100) + "\\page" + std::to_string(count - 1) + ".htm");
      }
    }
  }
}

// A registry of more than 64 MiB (240,000 members) is read block by block
// rather than whole; it gives the same members.
TEST(LumZipPieces, AVeryLargeRegistryIsReadBlockByBlock) {
  constexpr int kCount = 250000;
  MemoryStream stream;
  {
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    zip.OpenArchive();
    zip.SetCompressionLevel(Level::fcFastest);
    for (int i = 0; i < kCount; ++i) {
      MemoryStream source(ToBytes(std::to_string(i)));
      zip.AddStream(source, "m" + std::to_string(i));
    }
    ASSERT_TRUE(zip.FlushArchive());
    ASSERT_GT(std::uint64_t{zip.Trailer().count} * kArchiveEntrySize, std::uint64_t{64} << 20);
  }
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  ASSERT_EQ(zip.GetFileCount(), kCount);
  for (const int i : {0, 1, 123456, kCount - 1}) {
    EXPECT_EQ(zip.IndexOfName("M" + std::to_string(i)), i);
    EXPECT_EQ(Extract(zip, i), ToBytes(std::to_string(i)));
  }
}

// A member written by the caller through BeginMember and EndMember lies where
// AppendMember would have put it.
TEST(LumZipPieces, MembersWrittenByTheCallerMatchAppendedOnes) {
  const Bytes page = TextLike(9000, 34);
  const TPackedMember packed = TLumZip::PackMember(page, Level::fcDefault);
  const Bytes appended = BuildArchive(ToBytes("head"), {{"a.htm", page, Level::fcDefault}});
  MemoryStream stream;
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  stream.WriteBuffer("head", 4);
  zip.BeginMember("a.htm");
  stream.WriteBuffer(packed.block.data(), packed.block.size());
  TPackedMember described = packed;
  described.block.clear();
  zip.EndMember(described, packed.block.size(), "a.htm");
  zip.SetCompressionLevel(Level::fcDefault);
  ASSERT_TRUE(zip.FlushArchive());
  EXPECT_EQ(stream.Data(), appended);
}

// ---- Stream CRC ----------------------------------------------------------------

TEST(LumZipCrc, StreamCrcLeavesOffTheTailAndKeepsThePosition) {
  const Bytes data = RandomBytes(200000, 10);
  MemoryStream memory(data);
  FailingStream other(~std::uint64_t{0});  // not a memory stream: read in blocks
  other.inner().WriteBuffer(data.data(), data.size());
  for (Stream* s : {static_cast<Stream*>(&memory), static_cast<Stream*>(&other)}) {
    for (std::uint64_t leave_off : {0u, 36u, 199999u}) {
      s->Seek(1234);
      EXPECT_EQ(TLumZip::StreamCRC(*s, leave_off),
                ZCrc(std::span<const std::uint8_t>(data.data(), data.size() - leave_off)));
      EXPECT_EQ(s->Position(), 1234u);
    }
    EXPECT_EQ(TLumZip::StreamCRC(*s, 200000), 0u);
    EXPECT_EQ(TLumZip::StreamCRC(*s, 300000), 0u);
  }
}

// Streams long enough to be summed on all cores, in memory and in a file
// read at offsets, at lengths that end inside a part and on its boundary.
TEST(LumZipCrc, LargeStreamsAreSummedInPartsToTheSameCrc) {
  const Bytes data = RandomBytes((40u << 20) + 123, 12);
  testing::TempDir dir;
  const std::string path = dir.Path() + "/big.bin";
  {
    FileStream file(path, FileStream::Mode::kCreate);
    file.WriteBuffer(data.data(), data.size());
  }
  FileStream file(path, FileStream::Mode::kOpenRead);
  MemoryStream memory(data);
  ASSERT_TRUE(file.CanReadAt());
  for (Stream* s : {static_cast<Stream*>(&memory), static_cast<Stream*>(&file)}) {
    for (std::uint64_t leave_off : {0u, 36u, 123u}) {
      s->Seek(99);
      EXPECT_EQ(TLumZip::StreamCRC(*s, leave_off),
                ZCrc(std::span<const std::uint8_t>(data.data(), data.size() - leave_off)));
      EXPECT_EQ(s->Position(), 99u);
    }
  }
}

}  // namespace
}  // namespace bookloom
