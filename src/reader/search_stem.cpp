#include "reader/search_stem.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/platform/text.h"

namespace bookloom::reader {

namespace {

// A word as code points, kept in place (stemming allocates nothing), with
// the regions R1 and R2 of the Snowball rules: the positions where they
// begin, the word's length when empty. No rule lengthens a word by more than
// the letters it took off before.
class Word {
 public:
  static constexpr std::size_t kCapacity = 160;

  // False when text is no valid UTF-8 or too long.
  bool Assign(std::string_view text, bool sharp_s_as_ss) {
    n_ = 0;
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = 0;
      const std::size_t n = ReadUtf8(text, i, c);
      if (n == 0 || n_ + 2 > kCapacity) return false;
      i += n;
      if (sharp_s_as_ss && c == 0xDF) {
        w_[n_++] = 's';
        c = 's';
      }
      w_[n_++] = c;
    }
    return true;
  }
  std::string Utf8() const {
    std::string out;
    out.reserve(n_);
    for (std::size_t i = 0; i < n_; ++i) AppendUtf8(out, w_[i]);
    return out;
  }
  bool Is(std::string_view word) const { return n_ == word.size() && StartsWith(word); }
  void Set(std::string_view ascii) {
    n_ = 0;
    for (const char c : ascii) w_[n_++] = static_cast<unsigned char>(c);
  }
  void DropFirst() {
    std::copy(w_ + 1, w_ + n_, w_);
    --n_;
  }

  std::size_t size() const { return n_; }
  char32_t operator[](std::size_t i) const { return w_[i]; }
  char32_t& operator[](std::size_t i) { return w_[i]; }

  bool Ends(std::string_view suffix) const { return EndsAt(n_, suffix); }
  // Whether w_[0, end) ends with suffix (ASCII).
  bool EndsAt(std::size_t end, std::string_view suffix) const {
    if (suffix.size() > end) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
      if (w_[end - suffix.size() + i] != static_cast<unsigned char>(suffix[i])) return false;
    return true;
  }
  bool StartsWith(std::string_view prefix) const {
    if (prefix.size() > n_) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (w_[i] != static_cast<unsigned char>(prefix[i])) return false;
    return true;
  }
  // The longest of suffixes that ends the word; empty for none.
  std::string_view Longest(std::initializer_list<std::string_view> suffixes) const {
    std::string_view found;
    for (const std::string_view suffix : suffixes)
      if (suffix.size() > found.size() && Ends(suffix)) found = suffix;
    return found;
  }
  // The start of suffix, which ends the word.
  std::size_t Start(std::string_view suffix) const { return n_ - suffix.size(); }
  void Replace(std::string_view suffix, std::string_view with) {
    n_ = Start(suffix);
    for (const char c : with) w_[n_++] = static_cast<unsigned char>(c);
  }
  void Cut(std::size_t count) { n_ -= count; }
  void Append(char32_t c) { w_[n_++] = c; }

  // Where the first non-vowel after the first vowel at or after from ends;
  // the word's length when there is none.
  template <typename IsVowel>
  std::size_t RegionAfter(std::size_t from, IsVowel vowel) const {
    std::size_t i = from;
    while (i < n_ && !vowel(w_[i])) ++i;
    if (i == n_) return n_;
    while (i < n_ && vowel(w_[i])) ++i;
    return i == n_ ? i : i + 1;
  }

  std::size_t p1 = 0;
  std::size_t p2 = 0;

 private:
  char32_t w_[kCapacity];
  std::size_t n_ = 0;
};

// ---- English (Porter2) ------------------------------------------------------

bool EnglishVowel(char32_t c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }

bool ValidLiEnding(char32_t c) {
  return c == 'c' || c == 'd' || c == 'e' || c == 'g' || c == 'h' || c == 'k' || c == 'm' || c == 'n' ||
         c == 'r' || c == 't';
}

// Whether w[0, end) ends in a short syllable: a non-vowel other than w, x
// and Y after a vowel after a non-vowel, or the word is a vowel and a
// non-vowel.
bool EndsShortSyllable(const Word& w, std::size_t end) {
  if (end >= 3) {
    const char32_t last = w[end - 1];
    if (!EnglishVowel(last) && last != 'w' && last != 'x' && last != 'Y' && EnglishVowel(w[end - 2]) &&
        !EnglishVowel(w[end - 3]))
      return true;
  }
  return end == 2 && EnglishVowel(w[0]) && !EnglishVowel(w[1]);
}

// Words stemmed by a rule of their own, or left as they are.
bool EnglishException(Word& w) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"skis", "ski"},   {"skies", "sky"},    {"dying", "die"},   {"lying", "lie"},   {"tying", "tie"},
      {"idly", "idl"},   {"gently", "gentl"}, {"ugly", "ugli"},   {"early", "earli"}, {"only", "onli"},
      {"singly", "singl"}, {"sky", "sky"},    {"news", "news"},   {"howe", "howe"},   {"atlas", "atlas"},
      {"cosmos", "cosmos"}, {"bias", "bias"}, {"andes", "andes"},
  };
  for (const auto& [form, stem] : kWords) {
    if (!w.Is(form)) continue;
    w.Set(stem);
    return true;
  }
  return false;
}

// Words that step 1a leaves and no later step may change.
bool EnglishInvariantAfter1a(const Word& w) {
  for (const std::string_view form : {"inning", "outing", "canning", "herring", "earring", "proceed", "exceed", "succeed"})
    if (w.Is(form)) return true;
  return false;
}

void EnglishStep1a(Word& w) {
  if (const std::string_view s = w.Longest({"'", "'s", "'s'"}); !s.empty()) w.Cut(s.size());
  const std::string_view s = w.Longest({"sses", "ied", "ies", "s", "us", "ss"});
  if (s == "sses") {
    w.Replace(s, "ss");
  } else if (s == "ied" || s == "ies") {
    w.Replace(s, w.Start(s) >= 2 ? "i" : "ie");
  } else if (s == "s") {
    // Only when a vowel comes before the letter that precedes the "s".
    const std::size_t start = w.Start(s);
    for (std::size_t i = 0; i + 1 < start; ++i) {
      if (!EnglishVowel(w[i])) continue;
      w.Cut(1);
      break;
    }
  }
}

void EnglishStep1b(Word& w) {
  const std::string_view s = w.Longest({"eed", "eedly", "ed", "edly", "ing", "ingly"});
  if (s.empty()) return;
  const std::size_t start = w.Start(s);
  if (s == "eed" || s == "eedly") {
    if (start >= w.p1) w.Replace(s, "ee");
    return;
  }
  bool vowel = false;
  for (std::size_t i = 0; i < start && !vowel; ++i) vowel = EnglishVowel(w[i]);
  if (!vowel) return;
  w.Cut(s.size());
  if (w.Ends("at") || w.Ends("bl") || w.Ends("iz")) {
    w.Append('e');
  } else if (w.Longest({"bb", "dd", "ff", "gg", "mm", "nn", "pp", "rr", "tt"}).size() == 2) {
    w.Cut(1);
  } else if (w.p1 == w.size() && EndsShortSyllable(w, w.size())) {
    w.Append('e');
  }
}

void EnglishStep1c(Word& w) {
  const std::size_t n = w.size();
  if (n < 3 || (w[n - 1] != 'y' && w[n - 1] != 'Y') || EnglishVowel(w[n - 2])) return;
  w[n - 1] = 'i';
}

void EnglishStep2(Word& w) {
  static constexpr std::pair<std::string_view, std::string_view> kRules[] = {
      {"tional", "tion"}, {"enci", "ence"},   {"anci", "ance"},   {"abli", "able"},    {"entli", "ent"},
      {"izer", "ize"},    {"ization", "ize"}, {"ational", "ate"}, {"ation", "ate"},    {"ator", "ate"},
      {"alli", "al"},     {"alism", "al"},    {"aliti", "al"},    {"fulness", "ful"},  {"ousli", "ous"},
      {"ousness", "ous"}, {"iveness", "ive"}, {"iviti", "ive"},   {"biliti", "ble"},   {"bli", "ble"},
      {"ogi", "og"},      {"fulli", "ful"},   {"lessli", "less"}, {"li", ""},
  };
  const std::pair<std::string_view, std::string_view>* rule = nullptr;
  for (const auto& r : kRules)
    if ((rule == nullptr || r.first.size() > rule->first.size()) && w.Ends(r.first)) rule = &r;
  if (rule == nullptr) return;
  const std::size_t start = w.Start(rule->first);
  if (start < w.p1) return;
  if (rule->first == "ogi" && (start == 0 || w[start - 1] != 'l')) return;
  if (rule->first == "li" && (start == 0 || !ValidLiEnding(w[start - 1]))) return;
  w.Replace(rule->first, rule->second);
}

void EnglishStep3(Word& w) {
  static constexpr std::pair<std::string_view, std::string_view> kRules[] = {
      {"tional", "tion"}, {"ational", "ate"}, {"alize", "al"}, {"icate", "ic"}, {"iciti", "ic"},
      {"ical", "ic"},     {"ful", ""},        {"ness", ""},    {"ative", ""},
  };
  const std::pair<std::string_view, std::string_view>* rule = nullptr;
  for (const auto& r : kRules)
    if ((rule == nullptr || r.first.size() > rule->first.size()) && w.Ends(r.first)) rule = &r;
  if (rule == nullptr) return;
  const std::size_t start = w.Start(rule->first);
  if (start < w.p1 || (rule->first == "ative" && start < w.p2)) return;
  w.Replace(rule->first, rule->second);
}

void EnglishStep4(Word& w) {
  const std::string_view s = w.Longest({"al", "ance", "ence", "er", "ic", "able", "ible", "ant", "ement", "ment",
                                        "ent", "ism", "ate", "iti", "ous", "ive", "ize", "ion"});
  if (s.empty()) return;
  const std::size_t start = w.Start(s);
  if (start < w.p2) return;
  if (s == "ion" && (start == 0 || (w[start - 1] != 's' && w[start - 1] != 't'))) return;
  w.Cut(s.size());
}

void EnglishStep5(Word& w) {
  if (w.size() == 0) return;
  const std::size_t start = w.size() - 1;
  if (w[start] == 'e') {
    if (start >= w.p2 || (start >= w.p1 && !EndsShortSyllable(w, start))) w.Cut(1);
  } else if (w[start] == 'l') {
    if (start >= w.p2 && start > 0 && w[start - 1] == 'l') w.Cut(1);
  }
}

void StemEnglish(Word& w) {
  if (EnglishException(w) || w.size() < 3) return;
  // A leading apostrophe goes; a "y" that begins the word or follows a
  // vowel counts as a consonant ("Y").
  if (w[0] == '\'') w.DropFirst();
  bool y_found = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == 'y' && (i == 0 || EnglishVowel(w[i - 1]))) {
      w[i] = 'Y';
      y_found = true;
    }
  }
  // R1 begins after the first non-vowel that follows a vowel (after these
  // prefixes, for words whose stem they are), R2 likewise after R1's start.
  w.p1 = w.StartsWith("gener") || w.StartsWith("arsen") ? 5 : w.StartsWith("commun") ? 6 : w.RegionAfter(0, EnglishVowel);
  w.p2 = w.RegionAfter(w.p1, EnglishVowel);
  EnglishStep1a(w);
  if (!EnglishInvariantAfter1a(w)) {
    EnglishStep1b(w);
    EnglishStep1c(w);
    EnglishStep2(w);
    EnglishStep3(w);
    EnglishStep4(w);
    EnglishStep5(w);
  }
  if (y_found)
    for (std::size_t i = 0; i < w.size(); ++i)
      if (w[i] == 'Y') w[i] = 'y';
}

// ---- German -------------------------------------------------------------------

constexpr char32_t kAUmlaut = 0xE4, kOUmlaut = 0xF6, kUUmlaut = 0xFC;

bool GermanVowel(char32_t c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y' || c == kAUmlaut || c == kOUmlaut ||
         c == kUUmlaut;
}

bool GermanSEnding(char32_t c) {
  return c == 'b' || c == 'd' || c == 'f' || c == 'g' || c == 'h' || c == 'k' || c == 'l' || c == 'm' || c == 'n' ||
         c == 'r' || c == 't';
}

bool GermanStEnding(char32_t c) { return c != 'r' && GermanSEnding(c); }

void GermanStep1(Word& w) {
  const std::string_view s = w.Longest({"em", "ern", "er", "e", "en", "es", "s"});
  if (s.empty() || w.Start(s) < w.p1) return;
  if (s == "s") {
    const std::size_t start = w.Start(s);
    if (start > 0 && GermanSEnding(w[start - 1])) w.Cut(1);
    return;
  }
  w.Cut(s.size());
  if ((s == "e" || s == "en" || s == "es") && w.Ends("niss")) w.Cut(1);
}

void GermanStep2(Word& w) {
  const std::string_view s = w.Longest({"en", "er", "est", "st"});
  if (s.empty()) return;
  const std::size_t start = w.Start(s);
  if (start < w.p1) return;
  // "st" after a valid ending that three more letters precede.
  if (s == "st" && !(start >= 4 && GermanStEnding(w[start - 1]))) return;
  w.Cut(s.size());
}

void GermanStep3(Word& w) {
  const std::string_view s = w.Longest({"end", "ung", "ig", "ik", "isch", "lich", "heit", "keit"});
  if (s.empty()) return;
  const std::size_t start = w.Start(s);
  if (start < w.p2) return;
  const auto not_after_e = [&](std::size_t at) { return at == 0 || w[at - 1] != 'e'; };
  if (s == "ig" || s == "ik" || s == "isch") {
    if (not_after_e(start)) w.Cut(s.size());
    return;
  }
  w.Cut(s.size());
  if (s == "end" || s == "ung") {
    if (w.Ends("ig") && not_after_e(w.size() - 2) && w.size() - 2 >= w.p2) w.Cut(2);
  } else if (s == "lich" || s == "heit") {
    if ((w.Ends("er") || w.Ends("en")) && w.size() - 2 >= w.p1) w.Cut(2);
  } else {  // keit
    const std::string_view t = w.Longest({"lich", "ig"});
    if (!t.empty() && w.Start(t) >= w.p2) w.Cut(t.size());
  }
}

// w has its "ß" written "ss" (see Word::Assign).
void StemGerman(Word& w) {
  // A "u" or "y" between vowels counts as a consonant ("U", "Y").
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    if ((w[i] == 'u' || w[i] == 'y') && GermanVowel(w[i - 1]) && GermanVowel(w[i + 1]))
      w[i] = w[i] == 'u' ? U'U' : U'Y';
  }
  w.p1 = w.p2 = w.size();
  if (w.size() >= 3) {
    std::size_t i = 0;
    while (i < w.size() && !GermanVowel(w[i])) ++i;
    while (i < w.size() && GermanVowel(w[i])) ++i;
    if (i < w.size()) {
      // R1 begins after the third letter at the earliest.
      w.p1 = std::max<std::size_t>(i + 1, 3);
      w.p2 = w.RegionAfter(i + 1, GermanVowel);
    }
  }
  GermanStep1(w);
  GermanStep2(w);
  GermanStep3(w);
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t& c = w[i];
    if (c == 'Y') c = 'y';
    else if (c == 'U' || c == kUUmlaut) c = 'u';
    else if (c == kAUmlaut) c = 'a';
    else if (c == kOUmlaut) c = 'o';
  }
}

}  // namespace

std::string StemWord(std::string_view word, StemLanguage language) {
  // Digits alone, and the short words of English, are their own stems.
  bool letters = false;
  for (const char c : word) letters = letters || static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z');
  if (!letters) return std::string(word);
  Word w;
  if (!w.Assign(word, language == StemLanguage::kGerman)) return std::string(word);
  if (language == StemLanguage::kGerman) StemGerman(w);
  else StemEnglish(w);
  return w.Utf8();
}

StemLanguage StemLanguageOf(std::string_view tag) {
  std::string primary(tag.substr(0, tag.find_first_of("-_")));
  for (char& c : primary) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return primary == "de" || primary == "deu" || primary == "ger" ? StemLanguage::kGerman : StemLanguage::kEnglish;
}

}  // namespace bookloom::reader
