#pragma once
// Builds small eBooks in the layout the compiler writes, for the reader's
// unit tests: a prefix, "ebookInfo.dat" with the given settings members, then
// the pages.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/platform/stream.h"

namespace bookloom::reader::testing {

using Members = std::vector<std::pair<std::string, std::string>>;

inline void AddMember(TLumZip& zip, const std::string& name, const std::string& content) {
  MemoryStream stream(content);
  zip.AddStream(stream, name);
}

inline Bytes BuildArchive(const std::string& prefix, const Members& members,
                          TFileCompressionLevel level = TFileCompressionLevel::fcMaximum) {
  MemoryStream out;
  TLumZip zip;
  zip.SetArchiveStream(&out);
  zip.OpenArchive();
  out.WriteBytes(prefix);
  zip.SetCompressionLevel(level);
  for (const auto& [name, content] : members) AddMember(zip, name, content);
  zip.FlushArchive();
  zip.CloseArchive();
  return out.Data();
}

inline std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A whole eBook: settings members inside "ebookInfo.dat", then pages.
inline Bytes BuildBook(const Members& settings, const Members& pages, const std::string& prefix = "RUNTIME",
                       TFileCompressionLevel level = TFileCompressionLevel::fcMaximum) {
  Members outer{{"ebookInfo.dat", AsText(BuildArchive("", settings))}};
  outer.insert(outer.end(), pages.begin(), pages.end());
  return BuildArchive(prefix, outer, level);
}

// Text of about size bytes made of a few words in a fixed pseudo-random
// order: it deflates to roughly a third, as prose does.
inline std::string Prose(std::size_t size) {
  static const char* const kWords[] = {"loom", "warp", "weft", "shuttle", "heddle", "beam", "reed", "treadle",
                                       "bobbin", "selvedge", "twill", "tabby", "pick", "shed", "cloth", "yarn"};
  std::string text;
  text.reserve(size + 16);
  for (std::uint32_t seed = 12345; text.size() < size;) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 16];
    text += (seed >> 8) % 11 == 0 ? ".\n" : " ";
  }
  text.resize(size);
  return text;
}

inline const char* kTree =
    "0\r\nIntro\r\n4\r\nintro.htm\r\n0\r\nGroup\r\n0\r\n\r\n1\r\nChapter\r\n5\r\nPart\\Chapter.htm\r\n";

}  // namespace bookloom::reader::testing
