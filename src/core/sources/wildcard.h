#pragma once
#include <string_view>

namespace bookloom {

// Name filter of the file finder: "*" stands for any run of characters (also
// none), "?" for exactly one character, anything else for itself. Characters
// are code points when a text is valid UTF-8, else single bytes. The match
// walks name and mask once, with two quirks kept on purpose:
//  - the part of the mask after its last "*" is compared with the end of the
//    whole name, so "ab*bc" matches "abc";
//  - "*.*" needs a dot somewhere in the name ("." and ".." match, "README"
//    does not).
// An empty mask matches only an empty name. ignore_case compares the
// UpperName forms.
bool WildcardMatch(std::string_view name, std::string_view mask, bool ignore_case);

}  // namespace bookloom
