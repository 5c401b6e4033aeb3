#include "reader/search_tokens.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/platform/text.h"
#include "reader/packed_tables.h"

// The folding table the build made from ICU's data
// (tools/make_fold_tables.cpp), placed by the generated fold_tables.S.
extern "C" const unsigned char bookloom_fold_tables[];
extern "C" const unsigned char bookloom_fold_tables_end[];

namespace bookloom::reader {

namespace {

// Layout of the inflated table (little-endian): "BLFD", u32 count, count
// pairs {u32 code point, u32 folded code point}, by code point. Code points
// not listed fold to themselves.
class FoldTable {
 public:
  static const FoldTable& Get() {
    static const FoldTable table;
    return table;
  }
  char32_t Fold(char32_t c) const {
    // Most blocks (the CJK ideographs, Hangul) hold no code point that folds.
    if (c >= kBlocks * 256 || !blocks_[c >> 8]) return c;
    const auto it = std::lower_bound(from_.begin(), from_.end(), c);
    return it != from_.end() && *it == c ? to_[static_cast<std::size_t>(it - from_.begin())] : c;
  }

 private:
  static constexpr std::size_t kBlocks = 0x1100;  // blocks of 256 code points up to U+10FFFF

  FoldTable() {
    const std::vector<std::uint8_t> raw = UnpackTables(bookloom_fold_tables, bookloom_fold_tables_end, "BLFD", 8);
    if (raw.empty()) return;
    const std::uint32_t count = Get32(raw.data() + 4);
    if ((raw.size() - 8) / 8 < count) return;
    from_.resize(count);
    to_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      from_[i] = Get32(raw.data() + 8 + 8 * std::size_t{i});
      to_[i] = Get32(raw.data() + 12 + 8 * std::size_t{i});
      if (from_[i] < kBlocks * 256) blocks_[from_[i] >> 8] = true;
    }
  }
  std::vector<char32_t> from_;
  std::vector<char32_t> to_;
  std::array<bool, kBlocks> blocks_{};
};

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
  return FoldTable::Get().Fold(c);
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
