#pragma once
// A zip archive written through minizip onto one of our streams, with the
// members deflated beforehand (on any thread) and stored raw, so that a
// container is deflated on all cores and its bytes depend only on what it
// holds: no time but the one given, no extra fields.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/platform/stream.h"

namespace bookloom {

// One member's content, deflated or stored.
struct ZipEntryData {
  Bytes data;             // raw deflate data, or the content itself when stored
  bool stored = false;
  std::uint64_t size = 0; // bytes of content
  std::uint32_t crc = 0;  // CRC-32 of the content
};

// content at zlib level 1..12 (0 stores it); stored as well when deflating
// would not make it smaller.
ZipEntryData PrepareZipEntry(std::span<const std::uint8_t> content, int level);

class ZipWriter {
 public:
  // Members get the MS-DOS time of unix_time (UTC).
  ZipWriter(Stream& out, std::int64_t unix_time);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // "Cannot write NAME to the archive" on failure.
  void Add(const std::string& name, const ZipEntryData& entry);
  // Writes the central directory.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bookloom
