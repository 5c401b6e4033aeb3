#pragma once
// The one exception type of the core. Its text is shown to the user as it
// stands, so the fixed messages below are part of the product.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bookloom {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message), pattern_(message) {}
  // The message pattern with its "%s" or "%d" replaced by argument.
  Error(std::string_view pattern, std::string argument);

  // The fixed text the message was made from (with its "%s" or "%d" when
  // it takes an argument), so a front end can show it translated.
  const std::string& pattern() const { return pattern_; }
  // The value put into the pattern; none when the message takes none.
  const std::optional<std::string>& argument() const { return argument_; }
  // Why the system refused ("Permission denied"); empty when no reason is
  // known. Kept apart from the fixed text, which front ends translate.
  const std::string& reason() const { return reason_; }
  Error& WithReason(std::string reason) {
    reason_ = std::move(reason);
    return *this;
  }

 private:
  std::string pattern_;
  std::optional<std::string> argument_;
  std::string reason_;
};

namespace msg {
inline constexpr std::string_view kUnableToReadStream = "Unable To Read Stream";
inline constexpr std::string_view kNoArchiveOpen = "No archive is currently open";
inline constexpr std::string_view kIndexOutOfBounds = "Index out of bounds";
inline constexpr std::string_view kFileIsCorrupt = "File is corrupt";
inline constexpr std::string_view kFailedCrcCheck = "File (%d) failed CRC check";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file %s";
inline constexpr std::string_view kCannotOpenFile = "Cannot open file %s";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kUnableToWriteTo = "Unable to write to %s";
}  // namespace msg

// Replaces the first "%s" or "%d" of pattern with value.
std::string FormatMessage(std::string_view pattern, std::string_view value);
std::string FormatMessage(std::string_view pattern, long long value);

[[noreturn]] void Raise(std::string_view message);
[[noreturn]] void Raise(std::string_view pattern, std::string_view value);
[[noreturn]] void Raise(std::string_view pattern, long long value);
// Raises pattern with value and the system's text for error_number as reason.
[[noreturn]] void RaiseWithErrno(std::string_view pattern, std::string_view value, int error_number);
// The message with its reason after it ("Cannot create file x: Permission
// denied"), as a command line shows it.
std::string MessageWithReason(const Error& error);

}  // namespace bookloom
