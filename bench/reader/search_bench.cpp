// Search of the reader on a book of 20,000 generated pages (or PAGES, such as
// 100,000): the time to build
// the index from the archive (inflating, decoding and stripping every page,
// on all cores), the process's memory afterwards (the archive itself, held
// in memory here, included) and the latency of queries of one to three words
// and of Chinese text, each with the snippets of its first 100 hits, and of
// queries as they are typed (the last word cut short, matched as a start).
//
//   bookloom_reader_search_bench [PAGES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/platform/parallel.h"
#include "core/platform/stream.h"
#include "reader/book.h"
#include "reader/search_index.h"

namespace {

using namespace bookloom;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::string> Vocabulary(std::mt19937& random, std::size_t count) {
  std::vector<std::string> words;
  std::uniform_int_distribution<int> length(3, 10);
  std::uniform_int_distribution<int> letter('a', 'z');
  for (std::size_t i = 0; i < count; ++i) {
    std::string word;
    for (int k = length(random); k > 0; --k) word += static_cast<char>(letter(random));
    words.push_back(word);
  }
  return words;
}

// This process's resident memory now, from /proc.
double ResidentMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::mt19937 random(11);
  const std::vector<std::string> words = Vocabulary(random, 30000);
  // Word frequencies follow a rough Zipf law, as in real text.
  std::vector<double> weights;
  for (std::size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  const char* chinese[] = {"\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x90\x9C\xE7\xB4\xA2", "\xE7\xBB\x87\xE5\xB8\x83",
                           "\xE6\xA2\xAD\xE5\xAD\x90", "\xE4\xB9\xA6"};

  MemoryStream archive;
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  std::size_t text_bytes = 0;
  for (int p = 0; p < pages; ++p) {
    std::string html = "<html><head><title>Page " + std::to_string(p) + "</title></head><body><p>";
    for (int w = 0; w < 400; ++w) {
      html += words[pick(random)];
      html += (w % 17 == 16) ? ".</p><p>" : " ";
      if (p % 10 == 0 && w % 50 == 0) html += chinese[(p / 10 + w / 50) % 5];
    }
    html += "</p></body></html>";
    text_bytes += html.size();
    MemoryStream page(html);
    zip.AddStream(page, "chapter" + std::to_string(p / 100) + "\\page" + std::to_string(p) + ".htm");
  }
  zip.FlushArchive();
  zip.CloseArchive();
  std::printf("book: %d pages, %.1f MB of HTML, %.1f MB archive\n", pages, static_cast<double>(text_bytes) / 1e6,
              static_cast<double>(archive.Size()) / 1e6);

  reader::MemberStore store(std::make_unique<MemoryStream>(std::move(archive.Data())));
  const double before = ResidentMegabytes();
  reader::SearchIndex index;
  auto start = Clock::now();
  index.BuildFrom(store, 1252, [](std::string_view) { return std::string(); });
  const double built = Milliseconds(Clock::now() - start);
  const double memory = ResidentMegabytes();
  // The build's and memory's targets are for 20,000 pages, and grow with the book.
  const double scale = std::max(1.0, pages / 20000.0);
  std::printf("%-36s %10.0f ms on %u cores (target at most %.0f ms: %s)\n", "index built", built, UsableCores(),
              2000 * scale, built <= 2000 * scale ? "met" : "NOT met");
  std::printf("%-36s %10.0f MB (target at most %.0f MB: %s; %.0f MB before indexing)\n",
              "resident memory after indexing", memory, 150 * scale, memory <= 150 * scale ? "met" : "NOT met", before);

  struct Kind {
    const char* name;
    int words;
    bool chinese;
    bool typing = false;
  };
  for (const Kind kind : {Kind{"one common word", 1, false}, Kind{"two words", 2, false}, Kind{"three words", 3, false},
                          Kind{"Chinese text", 1, true}, Kind{"as typed, two words, the last cut", 2, false, true},
                          Kind{"as typed, two letters", 1, false, true}}) {
    std::vector<double> times;
    std::size_t found = 0;
    for (int q = 0; q < 200; ++q) {
      std::string query;
      for (int w = 0; w < kind.words; ++w) query += words[pick(random) % 300] + " ";
      if (kind.chinese) query = chinese[q % 5];
      if (kind.typing) query.resize(kind.words == 1 ? 2 : query.size() - 3);
      start = Clock::now();
      const reader::SearchResult result = index.Search(query, 100, {0, kind.typing});
      times.push_back(Milliseconds(Clock::now() - start));
      found += result.total;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-36s median %7.2f ms, p95 %7.2f ms (target at most 5 ms: %s), %6zu pages found on average\n",
                kind.name, times[100], times[190], times[190] <= 5 ? "met" : "NOT met", found / 200);
  }
  return 0;
}
