// The reader's own English and German stemmers against the Snowball library
// that Debian ships, word for word, on every word of the project's texts, of
// real manuals on this machine and of forms made from stems and endings.
#include <gtest/gtest.h>
#include <libstemmer.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/text.h"
#include "reader/search_stem.h"
#include "reader/search_tokens.h"

namespace bookloom::reader {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string ReadGzip(const fs::path& path) {
  std::string out;
  gzFile file = gzopen(path.string().c_str(), "rb");
  if (file == nullptr) return out;
  char buffer[1 << 14];
  for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(file);
  return out;
}

// Windows-1252 text of the project's language files, as UTF-8 (the letters
// of Latin-1 are all a German text needs).
std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  for (const char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// The words of text in lower case, as a page writes them: letters of any
// script, accents kept (the stemmers see them so when a book is not folded).
void AddWords(std::string_view text, std::set<std::string>& words) {
  std::string word;
  for (std::size_t i = 0; i <= text.size();) {
    char32_t c = 0;
    std::size_t n = i < text.size() ? ReadUtf8(text, i, c) : 0;
    const bool letter = n > 0 && IsWordCodePoint(c) && !IsUnspacedScript(c);
    if (letter) {
      if (c >= 'A' && c <= 'Z') c += 0x20;
      if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;
      AppendUtf8(word, c);
    } else if (!word.empty()) {
      if (word.size() <= 64) words.insert(word);
      word.clear();
    }
    i += n == 0 ? 1 : n;
  }
  // And as the index folds them.
  for (const Token& token : Tokenize(text))
    if (!token.cjk) words.insert(token.text);
}

void AddFolder(const fs::path& folder, std::initializer_list<std::string_view> extensions, std::size_t max_files,
               std::set<std::string>& words, bool latin1 = false) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    std::cout << "(no " << folder.string() << " on this machine)\n";
    return;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view extension : extensions)
      if (name.size() > extension.size() && name.ends_with(extension)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  // A sample spread over the folder.
  const std::size_t step = std::max<std::size_t>(1, files.size() / std::max<std::size_t>(1, max_files));
  for (std::size_t i = 0; i < files.size(); i += step) {
    const std::string text = files[i].extension() == ".gz" ? ReadGzip(files[i]) : ReadFile(files[i]);
    AddWords(latin1 ? Latin1ToUtf8(text) : text, words);
  }
}

// Forms of each stem with each ending: every rule of the algorithms meets
// words it applies to and words it just misses.
void AddForms(std::initializer_list<std::string_view> stems, std::initializer_list<std::string_view> endings,
              std::set<std::string>& words) {
  for (const std::string_view stem : stems)
    for (const std::string_view ending : endings) words.insert(std::string(stem) + std::string(ending));
}

struct Comparison {
  std::size_t words = 0;
  std::vector<std::string> differences;
};

Comparison Compare(const std::set<std::string>& words, const char* algorithm, StemLanguage language) {
  sb_stemmer* library = sb_stemmer_new(algorithm, "UTF_8");
  Comparison out;
  if (library == nullptr) {
    out.differences.push_back(std::string("no Snowball stemmer ") + algorithm);
    return out;
  }
  for (const std::string& word : words) {
    const sb_symbol* stem = sb_stemmer_stem(library, reinterpret_cast<const sb_symbol*>(word.data()),
                                            static_cast<int>(word.size()));
    const std::string expected(reinterpret_cast<const char*>(stem), static_cast<std::size_t>(sb_stemmer_length(library)));
    const std::string ours = StemWord(word, language);
    ++out.words;
    if (ours != expected && out.differences.size() < 30)
      out.differences.push_back(word + ": " + ours + " (Snowball: " + expected + ")");
  }
  sb_stemmer_delete(library);
  return out;
}

TEST(StemWord, english_is_snowball_english_word_for_word) {
  const fs::path source = BOOKLOOM_SOURCE_DIR;
  std::set<std::string> words;
  AddWords(ReadFile(source / "README.md"), words);
  AddFolder(source / "docs", {".md", ".html", ".htm"}, 1000, words);
  AddFolder(source / "examples" / "sample-book", {".htm", ".html", ".txt"}, 1000, words);
  AddFolder("/usr/share/doc/python3.11/html", {".html"}, 150, words);
  AddForms({"connect", "hop", "hope", "generat", "commun", "arsen", "bl", "sky", "happ", "cr", "t", "fizz", "luxuri",
            "agre", "proce", "inn", "sing", "radic", "formal", "sens", "y", "ay", "sayy", "orbit", "cry", "allocat"},
           {"", "s", "es", "ed", "ing", "ly", "ingly", "edly", "eed", "eedly", "ies", "ied", "'s", "'", "'s'", "ational",
            "tional", "ization", "fulness", "ousness", "iveness", "biliti", "logi", "lessli", "li", "ement", "ment",
            "ion", "sion", "tion", "al", "ance", "ence", "er", "ative", "alize", "icate", "ical", "ness", "ful", "e",
            "ll", "y", "ys", "iness"},
           words);
  const Comparison result = Compare(words, "english", StemLanguage::kEnglish);
  std::cout << result.words << " English words compared\n";
  EXPECT_GT(result.words, 5000u);
  EXPECT_TRUE(result.differences.empty()) << ::testing::PrintToString(result.differences);
}

TEST(StemWord, german_is_snowball_german_word_for_word) {
  const fs::path source = BOOKLOOM_SOURCE_DIR;
  std::set<std::string> words;
  AddWords(Latin1ToUtf8(ReadFile(source / "resources" / "language" / "German.ini")), words);
  AddFolder("/usr/share/man/de", {".gz"}, 400, words);
  AddForms({"haus", "h\xC3\xA4us", "bau", "kenntn", "stra\xC3\x9F", "sch\xC3\xB6n", "freund", "m\xC3\xBCh", "bauy", "ordn",
            "tr\xC3\xA4um", "l\xC3\xB6s", "st", "ab", "gl\xC3\xBC" "ck", "ein", "wichtig", "mess", "kat", "beweg",
            "zug\xC3\xA4ng", "erkl\xC3\xA4r", "geb", "land", "aus", "hilf", "dynam"},
           {"", "e", "em", "en", "er", "ern", "es", "s", "st", "est", "end", "ung", "ungen", "ig", "igung", "ik", "isch",
            "lich", "heit", "keit", "lichkeit", "igkeit", "erlich", "enheit", "nis", "nisse", "nissen", "ens", "ste",
            "sten", "chen", "ei", "eien", "ieren", "iert", "igend", "uung"},
           words);
  const Comparison result = Compare(words, "german", StemLanguage::kGerman);
  std::cout << result.words << " German words compared\n";
  EXPECT_GT(result.words, 3000u);
  EXPECT_TRUE(result.differences.empty()) << ::testing::PrintToString(result.differences);
}

TEST(StemWord, language_tags_choose_the_stemmer) {
  const struct {
    const char* tag;
    StemLanguage language;
  } cases[] = {{"de", StemLanguage::kGerman}, {"DE-at", StemLanguage::kGerman}, {"de_CH", StemLanguage::kGerman},
               {"en-GB", StemLanguage::kEnglish}, {"", StemLanguage::kEnglish}, {"deu", StemLanguage::kGerman}, {"dex", StemLanguage::kEnglish},
               {"fr", StemLanguage::kEnglish}};
  for (const auto& c : cases) EXPECT_EQ(StemLanguageOf(c.tag), c.language) << c.tag;
}

}  // namespace
}  // namespace bookloom::reader
