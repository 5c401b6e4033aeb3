#pragma once
// Pages that read like a manual, for the benchmarks: a title and heading,
// then 300 to 1,500 words of prose from a small vocabulary, and now and then
// an incompressible picture. The same seed gives the same book.
#include <random>
#include <string>

namespace bookloom::bench {

class PageGenerator {
 public:
  explicit PageGenerator(unsigned seed = 42) : rng_(seed) {}

  std::string Page(int index) {
    static const char* const kWords[] = {
        "weave",  "thread", "loom",   "warp",    "weft",    "shuttle", "pattern", "colour", "tension", "fibre",
        "the",    "and",    "of",     "to",      "a",       "in",      "with",    "each",   "row",     "cloth",
        "twill",  "plain",  "satin",  "heddle",  "reed",    "beam",    "treadle", "draft",  "yarn",    "spool",
        "before", "after",  "slowly", "tightly", "between", "across",  "under",   "over",   "edge",    "border"};
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> length(300, 1500);
    std::string html = "<html><head><title>Page " + std::to_string(index) +
                       "</title><link rel=\"stylesheet\" href=\"../../css/book.css\"></head><body><h1>Page " +
                       std::to_string(index) + "</h1><p>";
    const int words = length(rng_);
    for (int w = 0; w < words; ++w) {
      html += kWords[word(rng_)];
      html += (w % 17 == 16) ? ".</p><p>" : " ";
    }
    html += "</p></body></html>\n";
    return html;
  }

  std::string Picture(std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng_());
    return bytes;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace bookloom::bench
