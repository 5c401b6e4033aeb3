#include "reader/search_tokens.h"

#include "reader/utf8.h"

namespace bookloom::reader {

namespace {

constexpr std::size_t kMaxWordBytes = 64;

bool InRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

}  // namespace

bool IsUnspacedScript(char32_t c) {
  return InRange(c, 0x0E00, 0x0E7F) ||    // Thai
         InRange(c, 0x1100, 0x11FF) ||    // Hangul jamo
         InRange(c, 0x2E80, 0x2FDF) ||    // CJK radicals
         InRange(c, 0x3040, 0x30FF) ||    // Hiragana, Katakana
         InRange(c, 0x3100, 0x31FF) ||    // Bopomofo, Hangul compatibility jamo, Katakana extensions
         InRange(c, 0x3400, 0x4DBF) ||    // CJK extension A
         InRange(c, 0x4E00, 0x9FFF) ||    // CJK unified ideographs
         InRange(c, 0xAC00, 0xD7AF) ||    // Hangul syllables
         InRange(c, 0xF900, 0xFAFF) ||    // CJK compatibility ideographs
         InRange(c, 0xFF66, 0xFF9F) ||    // halfwidth Katakana
         InRange(c, 0x20000, 0x3134F);    // CJK extensions B..
}

bool IsWordCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;  // Latin-1 punctuation and symbols
  if (c == 0xD7 || c == 0xF7) return false;
  if (InRange(c, 0x2000, 0x2BFF)) return false;  // punctuation, symbols, arrows, shapes
  if (InRange(c, 0x3000, 0x303F)) return false;  // CJK punctuation
  if (InRange(c, 0xFE30, 0xFE4F) || InRange(c, 0xFE50, 0xFE6F)) return false;
  if (InRange(c, 0xFF00, 0xFF0F) || InRange(c, 0xFF1A, 0xFF20) || InRange(c, 0xFF3B, 0xFF40) ||
      InRange(c, 0xFF5B, 0xFF65))
    return false;
  if (c == 0xFFFD || c == 0xFEFF) return false;
  return true;
}

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (InRange(c, 0xFF01, 0xFF5E)) return FoldCodePoint(c - 0xFEE0);  // fullwidth ASCII
  if (InRange(c, 0xC0, 0xDE) && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (InRange(c, 0x100, 0x17F)) {
    if (c == 0x130) return U'i';
    const bool odd_upper = InRange(c, 0x139, 0x148) || InRange(c, 0x179, 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (odd_upper) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (InRange(c, 0x391, 0x3A9) && c != 0x3A2) return c + 0x20;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  if (c == 0x386) return 0x3AC;
  if (InRange(c, 0x388, 0x38A)) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (InRange(c, 0x410, 0x42F)) return c + 0x20;
  if (InRange(c, 0x400, 0x40F)) return c + 0x50;
  if (InRange(c, 0x460, 0x4FF) && !InRange(c, 0x482, 0x489)) {
    if (InRange(c, 0x4C1, 0x4CE)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x4C0) return 0x4CF;
    return (c % 2 == 0) ? c + 1 : c;
  }
  return c;
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> out;
  std::string word;
  std::size_t word_at = 0;
  std::vector<char32_t> run;  // current run of a script without spaces
  std::vector<std::size_t> run_at;
  auto end_word = [&]() {
    if (!word.empty()) out.push_back({std::move(word), false, false, word_at});
    word.clear();
  };
  auto end_run = [&]() {
    for (std::size_t i = 0; i < run.size(); ++i) {
      std::string single;
      AppendUtf8(single, run[i]);
      out.push_back({single, true, true, run_at[i]});
      if (i + 1 < run.size()) {
        std::string pair = single;
        AppendUtf8(pair, run[i + 1]);
        out.push_back({std::move(pair), true, false, run_at[i]});
      }
    }
    run.clear();
    run_at.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    char32_t c = 0;
    const std::size_t n = ReadUtf8(text, i, c);
    i += n == 0 ? 1 : n;
    if (n == 0) c = kReplacementCharacter;
    c = FoldCodePoint(c);
    if (IsUnspacedScript(c)) {
      end_word();
      run.push_back(c);
      run_at.push_back(at);
      continue;
    }
    end_run();
    if (IsWordCodePoint(c)) {
      if (word.empty()) word_at = at;
      if (word.size() < kMaxWordBytes) AppendUtf8(word, c);
    } else {
      end_word();
    }
  }
  end_word();
  end_run();
  return out;
}

std::vector<std::string> QueryTerms(std::string_view query, std::vector<std::string>* marks) {
  std::vector<std::string> terms;
  std::string word;
  std::string run_text;  // as typed, for highlighting
  std::vector<char32_t> run;
  auto add = [&](std::string term) {
    for (const std::string& existing : terms)
      if (existing == term) return;
    terms.push_back(std::move(term));
  };
  auto end_word = [&]() {
    if (word.empty()) return;
    if (marks != nullptr) marks->push_back(word);
    add(std::move(word));
    word.clear();
  };
  auto end_run = [&]() {
    if (run.empty()) return;
    if (marks != nullptr) marks->push_back(run_text);
    if (run.size() == 1) {
      std::string single;
      AppendUtf8(single, run[0]);
      add(single);
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      std::string pair;
      AppendUtf8(pair, run[i]);
      AppendUtf8(pair, run[i + 1]);
      add(std::move(pair));
    }
    run.clear();
    run_text.clear();
  };
  for (std::size_t i = 0; i < query.size();) {
    char32_t c = 0;
    const std::size_t n = ReadUtf8(query, i, c);
    const std::string_view raw = query.substr(i, n == 0 ? 1 : n);
    i += n == 0 ? 1 : n;
    if (n == 0) c = kReplacementCharacter;
    const char32_t folded = FoldCodePoint(c);
    if (IsUnspacedScript(folded)) {
      end_word();
      run.push_back(folded);
      run_text.append(raw);
      continue;
    }
    end_run();
    if (IsWordCodePoint(folded)) {
      if (word.size() < kMaxWordBytes) AppendUtf8(word, folded);
    } else {
      end_word();
    }
  }
  end_word();
  end_run();
  return terms;
}

}  // namespace bookloom::reader
