#pragma once
// Icon files (.ico): the directory reader TMultiIcon and its file-backed
// form TFileIcon, the check that picks the eBook icon out of a chosen file,
// and the builder of the 32 x 32, 256-colour icon image the reader runtime
// carries.
//
// An icon file is a 6-byte header (reserved 0, type 1, count), count
// directory entries of 16 bytes, and the image data each entry points at.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/bitmap.h"
#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kIconNotValid = "Icon image is not valid";
inline constexpr std::string_view kErrorLoadingIco = "Error Loading Ico";
inline constexpr std::string_view kIconMustBe32x32 = "Icon must be 32x32 pixels and 256 colors";
}  // namespace msg

// Size of the one image an eBook icon must hold: a 40-byte info header
// (height 64: colour rows and mask rows), a 1,024-byte palette, 1,024 bytes
// of 8-bit pixels and a 128-byte 1-bit mask.
inline constexpr std::size_t kEbookIconImageSize = 2216;
inline constexpr std::size_t kIconHeaderSize = 6;
inline constexpr std::size_t kIconEntrySize = 16;
// Where the image data of a one-image icon starts.
inline constexpr std::uint32_t kOneImageIconDataOffset = kIconHeaderSize + kIconEntrySize;

struct IconDirEntry {
  std::uint8_t width = 0;   // 0 stands for 256
  std::uint8_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t data_size = 0;
  std::uint32_t data_offset = 0;  // from the start of the file
};

// The directory of an icon held in a stream. Construction reads the header
// and the directory; a header with reserved 0 and type 1 makes the icon
// Loaded(). Directory entries are kept only as far as they lie inside the
// stream, and every entry's height is taken to be its width. Image data is
// read from the stream on demand, so the stream must outlive the object.
class TMultiIcon {
 public:
  explicit TMultiIcon(Stream& source);
  virtual ~TMultiIcon() = default;
  TMultiIcon(const TMultiIcon&) = delete;
  TMultiIcon& operator=(const TMultiIcon&) = delete;

  bool Loaded() const { return loaded_; }
  // Entries present in the directory (at most the header's count).
  int Count() const { return static_cast<int>(entries_.size()); }
  // The count the header states.
  int DeclaredCount() const { return declared_count_; }
  const IconDirEntry& Entry(int index) const;
  // Entry index's first 12 bytes as stored: width through data size (with
  // the height byte already set to the width byte).
  std::array<std::uint8_t, 12> EntryBytes(int index) const;
  // True when entry index's data lies wholly inside the stream.
  bool DataInside(int index) const;
  // Entry index's image data ("Stream read error" when it lies outside).
  Bytes ImageData(int index) const;
  // Writes image index as a one-image icon at the stream's position: the
  // header 0,0,1,0,1,0, the entry's 12 bytes, the offset 22, the data.
  void WriteImageAsIcon(int index, Stream& out) const;
  // Image index decoded, made on first use and kept ("Icon image is not
  // valid" for data that cannot be decoded).
  const RgbaImage& Image(int index) const;

 private:
  Stream& source_;
  bool loaded_ = false;
  int declared_count_ = 0;
  std::vector<IconDirEntry> entries_;
  mutable std::vector<std::unique_ptr<RgbaImage>> images_;
};

namespace detail {
struct FileIconStream {
  explicit FileIconStream(const std::string& path) : file(path, FileStream::Mode::kOpenRead) {}
  FileStream file;
};
}  // namespace detail

// An icon read from a file, which stays open for reading until the object
// goes ("Cannot open file %s" when it cannot be opened).
class TFileIcon : private detail::FileIconStream, public TMultiIcon {
 public:
  explicit TFileIcon(const std::string& path) : detail::FileIconStream(path), TMultiIcon(file) {}
};

// The outcome of checking a chosen icon file for the eBook icon.
struct IconCheckResult {
  // Empty when the file was accepted; otherwise msg::kErrorLoadingIco (the
  // header does not pass) or msg::kIconMustBe32x32 (no image of the size).
  std::string_view message;
  Bytes icon;  // the accepted image as a one-image icon file
  bool Accepted() const { return message.empty(); }
};

// Checks an icon file for the eBook icon: the header must pass, and the
// first entry whose image data is exactly kEbookIconImageSize bytes (and
// lies inside the file) is taken and written as a one-image icon. A file
// that cannot be opened raises "Cannot open file %s".
IconCheckResult CheckEbookIcon(const std::string& path);
// The same check on an icon held in a stream.
IconCheckResult CheckEbookIcon(Stream& source);

// A one-image icon file made of entry's first 12 bytes and data.
Bytes MakeOneImageIcon(const IconDirEntry& entry, std::span<const std::uint8_t> data);

// Builds the 2,216-byte icon image of a 32 x 32 picture: the colours reduced
// to a palette of 256, pixels with alpha below 128 masked out. Raises "Icon
// must be 32x32 pixels and 256 colors" for a picture of another size.
Bytes BuildEbookIconImage(const RgbaImage& image);
// The same image as a one-image icon file.
Bytes BuildEbookIconFile(const RgbaImage& image);

// The entry an icon shows when drawn at the standard 32 x 32 size: the one
// nearest that size, the deepest colour among equals; nothing for an icon
// without a usable entry.
std::optional<int> IconDisplayIndex(const TMultiIcon& icon);

}  // namespace bookloom
