// Language files: the tool's own (their information and texts) and the
// reader's texts and configuration inside a book.
#include "core/language/language_file.h"
#include "core/platform/error.h"
#include "fuzz_input.h"
#include "reader/reader_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  const std::string_view text = fuzz::AsText(data, size);
  const std::string path = fuzz::WriteScratchFile(text, ".language.ini");
  try {
    ReadLanguageInfo(path);
    ReadReaderTexts(path);
  } catch (const Error&) {
  }
  for (const int codepage : {1252, 936, 932, 65001}) LanguageTextToUtf8(text, codepage);
  const reader::ReaderLanguage language = reader::ParseReaderLanguage(text);
  (void)language;
  reader::ParseReaderConfig(text, 1252);
  return 0;
}
