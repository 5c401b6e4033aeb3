#pragma once
// Ini files read and written one key at a time, with the semantics of the
// Windows profile-string functions: section and key names without regard to
// letter case, blanks around names and values trimmed, a value in matching
// quotes unquoted, a missing file or key giving the default, values cut to
// 2047 characters. Writing one key keeps every other line of the file and
// creates the file and the section when missing. The lines of the file are
// read again only when the file changed (its identity, size or times), so
// that many keys read through one object cost one reading of the file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

class ProfileIni {
 public:
  static constexpr std::size_t kMaxValue = 2047;

  explicit ProfileIni(std::string path);
  const std::string& Path() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The value read with ReadIniInteger's rules ("0x" hexadecimal, fallback
  // for an empty or invalid value).
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  // "key=value" for every key of the section, in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Writes one key; raises "Unable to write to %s" with the path on failure.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  struct Snapshot;  // the lines of the file as it was at one moment

  std::shared_ptr<const std::vector<std::string>> Lines() const;
  std::string path_;
  std::shared_ptr<Snapshot> snapshot_;  // shared by copies
};

}  // namespace bookloom
