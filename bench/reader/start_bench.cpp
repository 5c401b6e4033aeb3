// Time from starting the reader to its first page served, for a book of
// about 500 MB, beside one pass of `cat` over the same file. The reader reads
// the whole file once to check the archive's CRC (on all cores, the parts
// joined afterwards) and inflates nothing before it is asked for, so the two
// should be close.
//
//   bookloom_reader_start_bench READER [SIZE_MB]
#include <unistd.h>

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
#include "reader_process.h"

namespace {

using namespace bookloom;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void AddText(TLumZip& zip, const std::string& name, const std::string& text) {
  MemoryStream stream(text);
  zip.AddStream(stream, name);
}

// The runtime image, a settings archive, pages, and incompressible media
// members up to size_mb in all (stored raw, as a compiler stores pictures).
void MakeBook(const std::string& runtime, const std::string& path, int size_mb) {
  MemoryStream settings;
  TLumZip inner;
  inner.SetArchiveStream(&settings);
  inner.OpenArchive();
  AddText(inner, "tree.dat", "0\r\nStart\r\n4\r\nstart.htm\r\n");
  AddText(inner, "ebookcfg.ini", "[ebook]\r\nTitle=Bench\r\ndefault=start.htm\r\n");
  inner.FlushArchive();
  inner.CloseArchive();

  FileStream file(path, FileStream::Mode::kCreate);
  TLumZip outer;
  outer.SetArchiveStream(&file);
  outer.OpenArchive();
  const Bytes image = ReadFileBytes(runtime);
  file.WriteBuffer(image.data(), image.size());
  outer.SetCompressionLevel(TFileCompressionLevel::fcNone);
  outer.AddStream(settings, "ebookInfo.dat");
  outer.SetCompressionLevel(TFileCompressionLevel::fcDefault);
  AddText(outer, "start.htm", "<html><body><h1>Start</h1>" + std::string(20000, 'x') + "</body></html>");
  std::mt19937_64 random(7);
  MemoryStream media;
  media.Data().resize(8u << 20);
  outer.SetCompressionLevel(TFileCompressionLevel::fcNone);
  for (int i = 0; static_cast<long long>(i) * 8 < size_mb; ++i) {
    for (std::size_t k = 0; k + 8 <= media.Data().size(); k += 8) {
      const std::uint64_t v = random();
      std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, media.Data().data() + k);
    }
    outer.AddStream(media, "media\\clip" + std::to_string(i) + ".bin");
  }
  outer.FlushArchive();
  outer.CloseArchive();
}

// cat writes into a pipe that this process drains: with /dev/null as its
// output cat may skip the copying altogether.
double TimeCat(const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t pid = bench::Spawn({"/bin/cat", path}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  static char buffer[1 << 17];
  while (::read(pipe_fds[0], buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipe_fds[0]);
  return Seconds(Clock::now() - start);
}

double TimeReader(const std::string& reader, const std::string& path) {
  const auto start = Clock::now();
  bench::ReaderProcess served(reader, path);
  const std::string page = bench::Request(
      served.Port(), "GET /book/start.htm HTTP/1.1\r\n" + served.HostLine() + "Cookie: " + served.Cookie() +
                         "\r\nConnection: close\r\n\r\n");
  const double elapsed = Seconds(Clock::now() - start);
  if (page.rfind("HTTP/1.1 200", 0) != 0) {
    std::fprintf(stderr, "the first page was not served:\n%s\n", page.substr(0, 200).c_str());
    std::exit(1);
  }
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bookloom_reader_start_bench READER [SIZE_MB]\n");
    return 2;
  }
  const std::string reader = argv[1];
  const int size_mb = argc > 2 ? std::atoi(argv[2]) : 500;
  char folder[] = "/tmp/bookloom-reader-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::string book = std::string(folder) + "/book";
  std::printf("making a book of about %d MB...\n", size_mb);
  MakeBook(reader, book, size_mb);
  std::printf("book: %.0f MB\n", static_cast<double>(FileStream(book, FileStream::Mode::kOpenRead).Size()) / 1e6);
  TimeCat(book);  // warm the page cache for both
  std::vector<double> cat_times, reader_times;
  for (int i = 0; i < 5; ++i) {
    cat_times.push_back(TimeCat(book));
    reader_times.push_back(TimeReader(reader, book));
  }
  const double cat = Median(cat_times);
  const double reader_start = Median(reader_times);
  std::printf("%-40s %8.3f s (median of 5)\n", "cat over the file", cat);
  std::printf("%-40s %8.3f s (median of 5)\n", "reader start to first page served", reader_start);
  std::printf("reader / cat: %.2fx (target at most 2.5x: %s); the archive's CRC is summed on %u cores\n",
              reader_start / cat, reader_start <= 2.5 * cat ? "met" : "NOT met", bookloom::UsableCores());
  ::unlink(book.c_str());
  ::rmdir(folder);
  return 0;
}
