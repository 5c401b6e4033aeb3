#include "core/sources/file_helpers.h"

#include "core/platform/file_status.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

std::string WithTrailingBackslash(std::string_view path) { return WithTrailingSeparator(path); }

std::string RelativeDir(std::string_view folder, std::string_view dir) {
  const std::string prefix = WithTrailingBackslash(folder);
  if (prefix.empty() || dir.size() < prefix.size()) return std::string(dir);
  if (!SameText(dir.substr(0, prefix.size()), prefix)) return std::string(dir);
  return NativeToStored(dir.substr(prefix.size()));
}

std::int64_t FileSize64Of(const std::string& path) { return ReadableFileSize(path); }

std::int32_t FileSizeOf(const std::string& path) {
  const std::int64_t size = FileSize64Of(path);
  if (size < 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) & 0xFFFFFFFFu));
}

std::string SizeText(std::int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  static constexpr char kUnits[] = {'K', 'M', 'G', 'T', 'P'};
  const auto count = static_cast<std::uint64_t>(bytes);
  std::size_t unit = 0;
  std::uint64_t divisor = 1024;
  // The next unit once the count reaches 1000 of the current one. P is the
  // last, so the remainder below stays under 2^50 and times 100 fits.
  while (unit + 1 < sizeof kUnits && count / divisor >= 1000) {
    divisor *= 1024;
    ++unit;
  }
  const std::uint64_t whole = count / divisor;
  const std::uint64_t hundredths = (count % divisor) * 100 / divisor;
  std::string text = std::to_string(whole);
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  text += ' ';
  text += kUnits[unit];
  return text;
}

}  // namespace bookloom
