#pragma once
// Byte-text helpers shared by every record format. Texts are bytes in the
// encoding in force (UTF-8 unless BOOKLOOM_ACP names a code page); nothing
// here guesses an encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

// Upper-cases a name for comparisons without regard to letter case. Valid
// UTF-8 is mapped per code point (Latin, Greek and Cyrillic letters); other
// text is taken as bytes of the code page BOOKLOOM_ACP names for the
// records, else of windows-1252, and mapped by that page's letters: in a
// double-byte page (932, 936, 949, 950) only ASCII letters outside
// double-byte characters change, so two different characters never come out
// alike. The reader decodes names to UTF-8 first, so tool and reader find
// the same archive member for a name.
std::string UpperName(std::string_view text);
// Whether text is all 7-bit ASCII, where UpperName is AsciiUpperChar byte
// for byte.
bool IsAsciiText(std::string_view text);
inline char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool SameText(std::string_view a, std::string_view b);

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool SameAscii(std::string_view a, std::string_view b);

// Removes leading and trailing blanks and control characters (bytes <= ' ').
std::string_view Trim(std::string_view text);

// Splits at CR LF, CR or LF. A final line break ends the last line; it does
// not start an empty one ("a\r\n" is one line, "" is none).
std::vector<std::string> SplitLines(std::string_view text);
// Joins with CR LF after every line, the last one included.
std::string JoinLinesCrlf(const std::vector<std::string>& lines);
// Whether text holds a CR or an LF, and so cannot be one line of a record.
bool HasLineBreak(std::string_view text);

// The platform's integer conversion: optional blanks are not allowed, an
// optional sign, then decimal digits or "$" and hexadecimal digits; the value
// must fit 32 bits (hexadecimal up to 0xFFFFFFFF, taken as signed).
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Replaces every occurrence of from by to.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsValidUtf8(std::string_view text);
// text with every invalid sequence (each byte of it) replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);
// Appends one code point in UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
// Reads the UTF-8 sequence at text[pos]: returns its length and sets
// code_point, or returns 0 for an invalid, overlong or truncated sequence.
std::size_t ReadUtf8(std::string_view text, std::size_t pos, char32_t& code_point);

}  // namespace bookloom
