// The reader under load on one large deflated page: CLIENTS clients at once,
// each making REQUESTS requests for a text page of about 34 MB (half of them
// taking the page deflated), then a few searches that hit it. Prints the
// latency of the requests (median, 99th percentile, worst), the requests that
// failed or took longer than the reader's own 30 s deadline, the reader's
// peak and remaining memory, and the search latency.
//
//   bookloom_reader_load_bench READER [CLIENTS] [REQUESTS]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "book_builder.h"
#include "core/archive/lum_zip.h"
#include "core/platform/stream.h"
#include "reader_process.h"

namespace {

using namespace bookloom;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void MakeBook(const std::string& runtime, const std::string& path) {
  const Bytes image = ReadFileBytes(runtime);
  const Bytes book = reader::testing::BuildBook(
      {{"tree.dat", "0\r\nLong\r\n4\r\nlong.txt\r\n"}, {"ebookcfg.ini", "[ebook]\r\nTitle=Bench\r\ndefault=long.txt\r\n"}},
      {{"long.txt", reader::testing::Prose(34u << 20) + " unwoven\n"}}, std::string(image.begin(), image.end()),
      TFileCompressionLevel::fcDefault);
  WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(book.data()), book.size()));
}

// A field of the reader's /proc status in MB ("VmRSS", "VmHWM").
double MemoryOf(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  return 0;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bookloom_reader_load_bench READER [CLIENTS] [REQUESTS]\n");
    return 2;
  }
  const std::string reader = argv[1];
  const int clients = argc > 2 ? std::atoi(argv[2]) : 50;
  const int requests = argc > 3 ? std::atoi(argv[3]) : 20;
  char folder[] = "/tmp/bookloom-reader-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::string book = std::string(folder) + "/book";
  MakeBook(reader, book);

  bench::ReaderProcess served(reader, book);
  const std::string cookie = served.Cookie();
  const std::string head = served.HostLine() + "Cookie: " + cookie + "\r\nConnection: close\r\n";
  const double start_memory = MemoryOf(served.Pid(), "VmRSS");

  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  const auto load_start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      for (int r = 0; r < requests; ++r) {
        const bool deflate = (c + r) % 2 == 0;
        const auto start = Clock::now();
        // The header is kept, the body only counted.
        std::uint64_t received = 0;
        const std::string header = bench::Request(
            served.Port(), "GET /book/long.txt HTTP/1.1\r\n" + head + (deflate ? "Accept-Encoding: deflate\r\n" : "") + "\r\n",
            [&](std::string& kept, std::string_view piece) {
              received += piece.size();
              if (kept.find("\r\n\r\n") == std::string::npos) kept.append(piece.substr(0, 4096));
            });
        const double took = Seconds(Clock::now() - start);
        const auto length_at = header.find("Content-Length: ");
        const auto body_at = header.find("\r\n\r\n");
        const bool whole = header.rfind("HTTP/1.1 200", 0) == 0 && length_at != std::string::npos &&
                           body_at != std::string::npos &&
                           std::stoull(header.substr(length_at + 16)) + body_at + 4 == received;
        if (!whole || took > 30) ++failed;
        std::lock_guard lock(mutex);
        latencies.push_back(took);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double load_seconds = Seconds(Clock::now() - load_start);
  const double peak = MemoryOf(served.Pid(), "VmHWM");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double after = MemoryOf(served.Pid(), "VmRSS");

  std::vector<double> searches;
  for (const char* query : {"unwoven", "selvedge", "loom+warp", "twill+tabby+reed", "unwoven+cloth"}) {
    const auto start = Clock::now();
    const std::string reply =
        bench::Request(served.Port(), "GET /api/search?q=" + std::string(query) + " HTTP/1.1\r\n" + head + "\r\n");
    const double took = Seconds(Clock::now() - start);
    if (reply.find("\"ready\":true") == std::string::npos) {
      std::fprintf(stderr, "the index was not ready for \"%s\"\n", query);
      continue;
    }
    searches.push_back(took);
  }
  served.Stop();
  ::unlink(book.c_str());
  ::rmdir(folder);

  std::printf("%d clients x %d requests of a 34 MB deflated page in %.1f s\n", clients, requests, load_seconds);
  std::printf("%-36s %8.3f s\n", "median latency", Percentile(latencies, 0.5));
  std::printf("%-36s %8.3f s\n", "99th percentile", Percentile(latencies, 0.99));
  std::printf("%-36s %8.3f s\n", "worst", Percentile(latencies, 1.0));
  std::printf("%-36s %8d\n", "failed or past 30 s", failed.load());
  std::printf("%-36s %8.0f MB\n", "reader memory at start", start_memory);
  std::printf("%-36s %8.0f MB\n", "reader peak memory", peak);
  std::printf("%-36s %8.0f MB\n", "reader memory 1 s after", after);
  std::printf("%-36s %8.3f s\n", "worst search", Percentile(searches, 1.0));
  return failed.load() == 0 ? 0 : 1;
}
