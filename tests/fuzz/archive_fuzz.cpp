// The archive container: a trailer, a registry and members, from any bytes.
#include "core/archive/lum_zip.h"
#include "core/platform/error.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  MemoryStream stream(Bytes(data, data + size));
  TLumZip zip;
  zip.SetArchiveStream(&stream);
  try {
    zip.OpenArchive();
  } catch (const Error&) {
    return 0;
  }
  MemoryStream member;
  for (int i = 0; i < zip.GetFileCount(); ++i) {
    TArchiveEntry entry;
    zip.GetFileInfo(i, entry);
    zip.IndexOfName(entry.name);
    try {
      zip.ExtractStream(member, i);
    } catch (const Error&) {
    }
  }
  zip.ExtractStreamByName(member, "tree.dat");
  return 0;
}
