// The contents outline (an indented Markdown list), read and written again.
#include "core/contents/outline.h"
#include "core/platform/error.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  ContentsTree tree;
  OutlineToContents(fuzz::AsText(data, size), tree, [](const std::string& link) { return link.size() % 2 == 0; });
  try {
    ContentsTree again;
    OutlineToContents(ContentsToOutline(tree), again);
  } catch (const Error&) {
  }
  return 0;
}
