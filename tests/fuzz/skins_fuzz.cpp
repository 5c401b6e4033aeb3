// A skin's theme file, read by the tool and, from a book's settings, by the
// reader.
#include "book_builder.h"
#include "core/appearance/skin_geometry.h"
#include "core/appearance/theme.h"
#include "core/platform/error.h"
#include "fuzz_input.h"
#include "reader/book.h"
#include "reader/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  const std::string_view text = fuzz::AsText(data, size);
  ThemeMetrics metrics;
  try {
    LoadThemeMetrics(fuzz::WriteScratchFile(text, ".theme.ini"), metrics);
  } catch (const Error&) {
  }
  const Bytes settings = reader::testing::BuildArchive("", {{"themes\\theme.ini", std::string(text)}});
  try {
    reader::MemberStore store(std::make_unique<MemoryStream>(settings));
    reader::LoadSkin(store);
  } catch (const Error&) {
  }
  return 0;
}
