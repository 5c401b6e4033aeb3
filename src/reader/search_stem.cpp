#include "reader/search_stem.h"

#include <array>

namespace bookloom::reader {

namespace {

// The word being stemmed, with the Porter measures over its prefix.
class Stemmer {
 public:
  explicit Stemmer(std::string word) : w_(std::move(word)) {}

  std::string Run() {
    Step1a();
    Step1b();
    Step1c();
    Step2();
    Step3();
    Step4();
    Step5();
    return w_;
  }

 private:
  bool Consonant(std::size_t i) const {
    switch (w_[i]) {
      case 'a': case 'e': case 'i': case 'o': case 'u': return false;
      case 'y': return i == 0 || !Consonant(i - 1);
      default: return true;
    }
  }

  // The number of vowel-consonant sequences in w_[0, end).
  int Measure(std::size_t end) const {
    int m = 0;
    std::size_t i = 0;
    while (i < end && Consonant(i)) ++i;
    while (i < end) {
      while (i < end && !Consonant(i)) ++i;
      if (i >= end) break;
      while (i < end && Consonant(i)) ++i;
      ++m;
    }
    return m;
  }

  bool HasVowel(std::size_t end) const {
    for (std::size_t i = 0; i < end; ++i)
      if (!Consonant(i)) return true;
    return false;
  }

  bool DoubleConsonant(std::size_t end) const {
    return end >= 2 && w_[end - 1] == w_[end - 2] && Consonant(end - 1);
  }

  // Consonant-vowel-consonant ending at end, the last not w, x or y.
  bool Cvc(std::size_t end) const {
    if (end < 3 || !Consonant(end - 1) || Consonant(end - 2) || !Consonant(end - 3)) return false;
    const char c = w_[end - 1];
    return c != 'w' && c != 'x' && c != 'y';
  }

  bool Ends(std::string_view suffix) const {
    return w_.size() >= suffix.size() && std::string_view(w_).substr(w_.size() - suffix.size()) == suffix;
  }

  std::size_t Stem(std::string_view suffix) const { return w_.size() - suffix.size(); }

  void Replace(std::string_view suffix, std::string_view with) {
    w_.resize(Stem(suffix));
    w_ += with;
  }

  // Replaces the first suffix of the table that ends the word, when the
  // rest measures more than min_measure.
  template <std::size_t N>
  void ReplaceFirst(const std::array<std::pair<std::string_view, std::string_view>, N>& table, int min_measure) {
    for (const auto& [suffix, with] : table) {
      if (!Ends(suffix)) continue;
      if (Measure(Stem(suffix)) > min_measure) Replace(suffix, with);
      return;
    }
  }

  void Step1a() {
    if (Ends("sses")) Replace("sses", "ss");
    else if (Ends("ies")) Replace("ies", "i");
    else if (Ends("ss")) return;
    else if (Ends("s")) Replace("s", "");
  }

  void Step1b() {
    if (Ends("eed")) {
      if (Measure(Stem("eed")) > 0) Replace("eed", "ee");
      return;
    }
    std::string_view cut;
    if (Ends("ed") && HasVowel(Stem("ed"))) cut = "ed";
    else if (Ends("ing") && HasVowel(Stem("ing"))) cut = "ing";
    if (cut.empty()) return;
    Replace(cut, "");
    if (Ends("at") || Ends("bl") || Ends("iz")) {
      w_ += 'e';
    } else if (DoubleConsonant(w_.size())) {
      const char c = w_.back();
      if (c != 'l' && c != 's' && c != 'z') w_.pop_back();
    } else if (Measure(w_.size()) == 1 && Cvc(w_.size())) {
      w_ += 'e';
    }
  }

  void Step1c() {
    if (Ends("y") && HasVowel(Stem("y"))) w_.back() = 'i';
  }

  void Step2() {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTable{{
        {"ational", "ate"}, {"tional", "tion"}, {"enci", "ence"}, {"anci", "ance"}, {"izer", "ize"},
        {"abli", "able"}, {"alli", "al"}, {"entli", "ent"}, {"eli", "e"}, {"ousli", "ous"},
        {"ization", "ize"}, {"ation", "ate"}, {"ator", "ate"}, {"alism", "al"}, {"iveness", "ive"},
        {"fulness", "ful"}, {"ousness", "ous"}, {"aliti", "al"}, {"iviti", "ive"}, {"biliti", "ble"},
    }};
    ReplaceFirst(kTable, 0);
  }

  void Step3() {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTable{{
        {"icate", "ic"}, {"ative", ""}, {"alize", "al"}, {"iciti", "ic"}, {"ical", "ic"}, {"ful", ""}, {"ness", ""},
    }};
    ReplaceFirst(kTable, 0);
  }

  void Step4() {
    static constexpr std::array<std::string_view, 19> kSuffixes{
        "al", "ance", "ence", "er", "ic", "able", "ible", "ant", "ement", "ment",
        "ent", "ion", "ou", "ism", "ate", "iti", "ous", "ive", "ize"};
    // The longest suffix that ends the word decides.
    std::string_view found;
    for (const std::string_view suffix : kSuffixes)
      if (Ends(suffix) && suffix.size() > found.size()) found = suffix;
    if (found.empty()) return;
    const std::size_t stem = Stem(found);
    if (Measure(stem) <= 1) return;
    if (found == "ion" && !(stem > 0 && (w_[stem - 1] == 's' || w_[stem - 1] == 't'))) return;
    w_.resize(stem);
  }

  void Step5() {
    if (Ends("e")) {
      const int m = Measure(Stem("e"));
      if (m > 1 || (m == 1 && !Cvc(Stem("e")))) w_.pop_back();
    }
    if (Ends("ll") && Measure(w_.size()) > 1) w_.pop_back();
  }

  std::string w_;
};

}  // namespace

std::string StemWord(std::string_view word) {
  if (word.size() <= 2) return std::string(word);
  for (const char c : word)
    if (c < 'a' || c > 'z') return std::string(word);
  return Stemmer(std::string(word)).Run();
}

}  // namespace bookloom::reader
