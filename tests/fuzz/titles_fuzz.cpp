// The HTML text reader: a page's title, its character references and its
// text for search.
#include "core/html/html_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom::html;
  const std::string_view html = bookloom::fuzz::AsText(data, size);
  const TitleScan scan = ScanTitle(html);
  (void)scan;
  ScanTitle(html, false);
  TitleText(html);
  DecodeReferences(html);
  CollapseWhiteSpace(html);
  ExtractPageText(html);
  ExtractPlainText(html);
  return 0;
}
