#pragma once
// Stemming for the search index: "warps" and "warping" are found by "warp",
// "Häuser" by "Haus". The Snowball English (Porter2) and German algorithms,
// written here from their published rules so that every runtime (Windows
// too) stems alike; a test holds them to the Snowball library's results.
// Words come in folded to lower case, UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace bookloom::reader {

enum class StemLanguage : std::uint8_t { kEnglish, kGerman };

std::string StemWord(std::string_view word, StemLanguage language = StemLanguage::kEnglish);

// The stemmer for a language tag as pages give it ("de", "de-AT", "en-GB"):
// German for German, English for any other or none.
StemLanguage StemLanguageOf(std::string_view tag);

}  // namespace bookloom::reader
