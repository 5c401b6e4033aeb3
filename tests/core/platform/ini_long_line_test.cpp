// A very long line in ini text costs no more than reading it once. The work
// is measured as the bytes allocated while the keys are read: upper-casing a
// long line, or reading the file again, for every key shows up there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/platform/ini_text.h"
#include "core/platform/profile_ini.h"
#include "core/platform/text.h"
#include "support/test_support.h"

namespace {
std::atomic<std::uint64_t> g_allocated{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocated += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bookloom {
namespace {

constexpr std::size_t kLong = 4u << 20;

// Bytes allocated while work runs.
template <class Work>
std::uint64_t AllocatedBy(Work work) {
  const std::uint64_t before = g_allocated.load();
  work();
  return g_allocated.load() - before;
}

TEST(IniLongLine, settings_keys_are_read_past_a_long_line_without_copying_it) {
  // The long line as a key, as a section-like line and as a value.
  const std::vector<std::string> cases[] = {
      {"[ebook]", std::string(kLong, 'K') + "=1", "Title=Kept"},
      {std::string(kLong, '['), "[ebook]", "Title=Kept"},
      {"[ebook]", "Title=Kept", "Other=" + std::string(kLong, 'v')},
  };
  for (const auto& lines : cases) {
    std::string title;
    const std::uint64_t allocated = AllocatedBy([&] {
      title = ReadIniString(lines, "[ebook]", "Title", "");
      for (int key = 0; key < 60; ++key) ReadIniInteger(lines, "[ebook]", "Key" + std::to_string(key), 0);
    });
    EXPECT_EQ(title, "Kept");
    EXPECT_LT(allocated, std::uint64_t{1} << 20);
  }
}

TEST(IniLongLine, a_profile_file_with_a_long_line_is_read_once_for_many_keys) {
  testing::TempDir dir;
  const std::string path = dir.Write(
      "long.ini", "[Info]\r\nLanguage=Long\r\n[language]\r\n" + std::string(kLong, 'k') + "=v\r\nCodepage=1252\r\n");
  const ProfileIni ini(path);
  std::vector<std::string> values;
  const std::uint64_t allocated = AllocatedBy([&] {
    for (int key = 0; key < 50; ++key) ini.ReadString("Strings", "Text" + std::to_string(key), "");
    EXPECT_EQ(ini.ReadString("Info", "Language", ""), "Long");
    EXPECT_EQ(ini.ReadInteger("language", "Codepage", 0), 1252);
    values = ini.ReadSectionValues("language");
  });
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1], "Codepage=1252");
  // Reading and splitting the file once, and the section's long entry taken
  // up by ReadSectionValues; reading the file for every key would be fifty
  // times that.
  EXPECT_LT(allocated, 10 * kLong);

  // A change of the file is seen by the next read.
  dir.Write("long.ini", "[Info]\r\nLanguage=Short\r\n");
  EXPECT_EQ(ini.ReadString("Info", "Language", ""), "Short");
}

TEST(SameText, texts_of_very_different_lengths_differ_at_once) {
  EXPECT_TRUE(SameText("\xC3\xA4rger", "\xC3\x84RGER"));  // ärger, ÄRGER
  EXPECT_FALSE(SameText("", "a"));
  const std::string long_text(kLong, 'a');
  EXPECT_FALSE(SameText(long_text, "A"));
  EXPECT_LT(AllocatedBy([&] { SameText(long_text, "A"); }), 64u);
}

}  // namespace
}  // namespace bookloom
