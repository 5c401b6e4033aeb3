// The contents tree's record ("tree.dat"), and the tree it gives written out
// again as a record and as an outline.
#include "core/contents/outline.h"
#include "core/contents/tree_record.h"
#include "core/platform/error.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  MemoryStream record(Bytes(data, data + size));
  ContentsTree tree;
  try {
    LoadTree(tree, record);
  } catch (const Error&) {
  }
  MemoryStream written;
  SaveTree(tree, written);
  try {
    ContentsToOutline(tree);
  } catch (const Error&) {
  }
  return 0;
}
