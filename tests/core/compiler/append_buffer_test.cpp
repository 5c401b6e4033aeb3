#include "core/compiler/append_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::FailingStream;
using testing::TempDir;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes that differ from position to position, so a piece read from the
// wrong place shows.
Bytes Pattern(std::size_t size, std::size_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) * 131 + (i + seed) / 251);
  return bytes;
}

std::string AsText(const Bytes& bytes, std::size_t at, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Appends in writes of the given sizes behind a prefix already in the file,
// and reads at offsets on either side of every place the bytes may lie:
// written to the file, in the block being written, in the block filling.
TEST(AppendBufferTest, reads_at_any_offset_what_was_appended_wherever_it_lies) {
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"small writes within one block", {1, 7, 4096, 100}},
      {"a write of exactly one block", {kMiB}},
      {"writes across block boundaries", {kMiB - 3, 5, kMiB, 1, 2 * kMiB + 17}},
      {"one write of several blocks", {3 * kMiB + kMiB / 2}},
      {"a block handed over and the next one filling", {kMiB + 10, 300, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FileStream file(dir.Path() + "book", FileStream::Mode::kCreate);
    Bytes expected = Pattern(1000, 0);
    file.WriteBuffer(expected.data(), expected.size());
    {
      AppendBuffer buffer(file);
      EXPECT_EQ(buffer.Size(), 1000u);
      for (std::size_t n : c.writes) {
        const Bytes piece = Pattern(n, expected.size());
        buffer.WriteBuffer(piece.data(), piece.size());
        expected.insert(expected.end(), piece.begin(), piece.end());
        ASSERT_EQ(buffer.Size(), expected.size());
        ASSERT_EQ(buffer.Position(), expected.size());
      }
      ASSERT_TRUE(buffer.CanReadAt());
      std::vector<std::size_t> offsets = {0, 999, 1000};
      for (std::size_t at = kMiB; at < expected.size() + kMiB; at += kMiB / 2) {
        offsets.push_back(at - 1);
        offsets.push_back(at);
      }
      for (std::size_t at : offsets) {
        if (at >= expected.size()) continue;
        // Past the end fewer bytes come back.
        Bytes got(kMiB + 10);
        const std::size_t n = std::min(got.size(), expected.size() - at);
        ASSERT_EQ(buffer.ReadAt(at, got.data(), got.size()), n) << "at " << at;
        got.resize(n);
        EXPECT_TRUE(got == Bytes(expected.begin() + static_cast<std::ptrdiff_t>(at),
                                 expected.begin() + static_cast<std::ptrdiff_t>(at + n)))
            << "at " << at;
      }
      buffer.Flush();
      EXPECT_EQ(file.Size(), expected.size());
    }
    file.Seek(0);
    EXPECT_TRUE(file.ReadAll() == expected);
  }
}

// Bytes appended as kept (the runtime, say) lie between those copied before
// and after them, read back from memory before the flush and from the file
// after it; a small kept piece is copied like any other.
TEST(AppendBufferTest, kept_bytes_are_written_in_their_place_without_a_copy) {
  TempDir dir;
  FileStream file(dir.Path() + "book", FileStream::Mode::kCreate);
  const Bytes before = Pattern(300, 1), kept = Pattern(2 * kMiB + 77, 2), small = Pattern(500, 3),
              after = Pattern(kMiB + 9, 4);
  Bytes expected;
  for (const Bytes* piece : {&before, &kept, &small, &after}) expected.insert(expected.end(), piece->begin(), piece->end());
  {
    AppendBuffer buffer(file);
    buffer.WriteBuffer(before.data(), before.size());
    buffer.AppendKept(kept);
    buffer.AppendKept(small);
    buffer.WriteBuffer(after.data(), after.size());
    ASSERT_EQ(buffer.Size(), expected.size());
    EXPECT_EQ(buffer.Position(), expected.size());
    for (const std::size_t at : {std::size_t{0}, std::size_t{299}, kMiB, 2 * kMiB + 370, expected.size() - 5}) {
      Bytes got(std::min<std::size_t>(kMiB, expected.size() - at));
      ASSERT_EQ(buffer.ReadAt(at, got.data(), got.size()), got.size()) << "at " << at;
      EXPECT_TRUE(got == Bytes(expected.begin() + static_cast<std::ptrdiff_t>(at),
                               expected.begin() + static_cast<std::ptrdiff_t>(at + got.size())))
          << "at " << at;
    }
    buffer.Flush();
    Bytes head(400);
    ASSERT_EQ(buffer.ReadAt(200, head.data(), head.size()), head.size());
    EXPECT_TRUE(head == Bytes(expected.begin() + 200, expected.begin() + 600));
  }
  file.Seek(0);
  EXPECT_TRUE(file.ReadAll() == expected);
}

// A write that goes back over what was appended (a raw copy replacing a
// member's deflated start) lands in place, and appending goes on after it.
TEST(AppendBufferTest, writing_behind_the_end_overwrites_in_place_and_appending_continues) {
  TempDir dir;
  FileStream file(dir.Path() + "book", FileStream::Mode::kCreate);
  Bytes expected = Pattern(kMiB + 5000, 1);
  {
    AppendBuffer buffer(file);
    buffer.WriteBuffer(expected.data(), expected.size());
    const Bytes over = Pattern(2000, 9);
    buffer.Seek(kMiB - 1000);
    buffer.WriteBuffer(over.data(), over.size());
    std::copy(over.begin(), over.end(), expected.begin() + static_cast<std::ptrdiff_t>(kMiB - 1000));
    EXPECT_EQ(buffer.Size(), expected.size());
    buffer.SeekToEnd();
    const Bytes tail = Pattern(300, 5);
    buffer.WriteBuffer(tail.data(), tail.size());
    expected.insert(expected.end(), tail.begin(), tail.end());
    Bytes back(2000);
    buffer.Seek(kMiB - 1000);
    buffer.ReadBuffer(back.data(), back.size());
    EXPECT_EQ(AsText(back, 0, back.size()), AsText(over, 0, over.size()));
    buffer.Flush();
  }
  file.Seek(0);
  EXPECT_TRUE(file.ReadAll() == expected);
}

// A failed write of a block behind the caller's back is raised to it, at the
// next hand-over or at the flush, never lost.
TEST(AppendBufferTest, a_failed_write_behind_is_raised_at_the_flush) {
  FailingStream out(kMiB / 2);
  AppendBuffer buffer(out);
  const Bytes block = Pattern(kMiB, 3);
  buffer.WriteBuffer(block.data(), block.size());
  EXPECT_THROW(
      {
        buffer.WriteBuffer(block.data(), block.size());
        buffer.Flush();
      },
      Error);
}

}  // namespace
}  // namespace bookloom
