// "bookloom build" of a folder beside "zip -r" of the same folder, measured
// in the same run with the runs of the two taken in turn: time (median of
// the runs), peak memory and size, on every core the process may use and on
// one core (under taskset -c 0). zip -9 is the peer of Best, zip -1 that of
// Fast. The size compared is the book's archive, without the reader runtime
// in front of it.
//
//   bookloom_compile_bench [--runs N] [--large GB] [FOLDER ...]
//   bookloom_compile_bench --generate DIR
//
// Without folders it generates a book of 20,000 pages in a temporary folder;
// --generate writes that book to DIR and exits, to profile or time by hand.
// --large GB generates a folder of about GB gigabytes (pages, a few large
// members, raw media) and reports the peak memory of its compile. Debian's
// "-doc" HTML manuals make good real folders, for example
// /usr/share/doc/python3.11/html or /usr/share/doc/postgresql-doc-15/html.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#define ZLIB_CONST
#include <zlib.h>

#include "generated_pages.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double peak_mb = 0;
};

// Runs argv (in folder when given) and waits; the wall time and the child's
// peak resident memory. Exits the bench when the program fails.
Run Spawn(const std::vector<std::string>& args, const std::string& folder = {}) {
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s ...\n", args[0].c_str());
    std::exit(1);
  }
  return run;
}

// One side of a comparison: a command and the folder it runs in.
struct Side {
  std::vector<std::string> args;
  std::string folder;
};

// The median time and the largest peak of runs runs of each side, the runs
// taken in turn (ours, the peer's, ours, ...), so that a machine whose speed
// drifts, as a shared one does, slows both alike.
std::pair<Run, Run> MeasurePair(int runs, const Side& ours, const Side& peer) {
  std::vector<double> times[2];
  std::pair<Run, Run> out;
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 2; ++side) {
      const Run r = Spawn(side == 0 ? ours.args : peer.args, side == 0 ? ours.folder : peer.folder);
      times[side].push_back(r.seconds);
      Run& kept = side == 0 ? out.first : out.second;
      kept.peak_mb = std::max(kept.peak_mb, r.peak_mb);
    }
  }
  for (int side = 0; side < 2; ++side) {
    std::sort(times[side].begin(), times[side].end());
    (side == 0 ? out.first : out.second).seconds = times[side][times[side].size() / 2];
  }
  return out;
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// Length of a book's archive: from the block of its first member (the
// offset its first record gives) to the end, which leaves out the runtime.
std::uint64_t ArchiveSize(const std::string& book) {
  const std::vector<char> data = ReadAll(book);
  const char* trailer = data.data() + data.size() - 36;
  const std::uint32_t registry_size = Le32(trailer + 12);
  const std::uint32_t registry_offset = Le32(trailer + 16);
  std::vector<unsigned char> record(280);
  uLongf size = static_cast<uLongf>(record.size());
  // The first record is all that is needed: inflate only that far.
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<const Bytef*>(data.data() + registry_offset);
  z.avail_in = registry_size;
  z.next_out = record.data();
  z.avail_out = static_cast<uInt>(size);
  inflate(&z, Z_SYNC_FLUSH);
  inflateEnd(&z);
  const std::uint32_t first = Le32(reinterpret_cast<const char*>(record.data()) + 260);
  return data.size() - first;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of generated pages in chapters, a style sheet and a few
// incompressible pictures.
void GenerateBook(const fs::path& root, int pages) {
  bookloom::bench::PageGenerator generator;
  Write(root / "css" / "book.css", "body { font-family: serif; margin: 2em; }\nh1 { color: #335; }\n");
  for (int i = 0; i < pages; ++i) {
    const fs::path dir = root / ("part" + std::to_string(i / 2000)) / ("chapter" + std::to_string(i / 100));
    Write(dir / ("page" + std::to_string(i) + ".htm"), generator.Page(i));
    if (i % 500 == 0) Write(dir / ("figure" + std::to_string(i) + ".jpg"), generator.Picture(40000));
  }
}

// About gb gigabytes: a manual of generated pages, text members of 50 MB
// each (the size of a large search index or log), and raw media of 100 MB.
void GenerateLarge(const fs::path& root, double gb) {
  GenerateBook(root / "manual", 5000);
  const auto total = static_cast<std::uint64_t>(gb * 1e9);
  std::mt19937_64 rng(7);
  std::uint64_t made = 0;
  for (int i = 0; made < total; ++i) {
    std::string bytes;
    if (i % 3 == 2) {
      bytes.resize(100u << 20);
      for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
        const std::uint64_t v = rng();
        std::memcpy(bytes.data() + k, &v, 8);
      }
      Write(root / "media" / ("clip" + std::to_string(i) + ".bin"), bytes);
    } else {
      bytes.reserve(50u << 20);
      while (bytes.size() < (50u << 20)) bytes += "{\"entry\": " + std::to_string(rng() % 100000) + ", \"page\": \"p" + std::to_string(rng() % 5000) + ".htm\"},\n";
      Write(root / "data" / ("index" + std::to_string(i) + ".js"), bytes);
    }
    made += bytes.size();
  }
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

std::string Mb(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

void Line(const char* what, const Run& ours, const Run& peer, const char* peer_name, double target) {
  const double speedup = peer.seconds / ours.seconds;
  std::printf("  %-22s %7.3f s  %-14s %7.3f s  %5.2fx faster  (target %.1fx: %s)  peak %.0f MB\n", what, ours.seconds,
              peer_name, peer.seconds, speedup, target, speedup >= target ? "met" : "NOT met", ours.peak_mb);
}

void Bench(const std::string& tool, const std::string& folder, const fs::path& work, int runs) {
  std::uint64_t input = 0;
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      input += e.file_size();
      ++files;
    }
  }
  std::printf("\n%s\n  %zu files, %s; %u cores usable\n", folder.c_str(), files, Mb(input).c_str(), UsableCores());
  const std::string book = (work / "book").string();
  const std::string book_one = (work / "book-one-core").string();
  const std::string zip_out = (work / "book.zip").string();
  // Both sides start from no output file, so neither pays for replacing one.
  const auto build = [&](const std::string& out, const char* level) {
    return std::vector<std::string>{
        "sh", "-c", "rm -f '" + out + "' && exec '" + tool + "' build '" + folder + "' -o '" + out + "' --compression " + level};
  };
  const auto zip = [&](const char* level) {
    return std::vector<std::string>{"sh", "-c", "rm -f '" + zip_out + "' && zip " + level + " -r -q '" + zip_out + "' ."};
  };

  const auto on_one_core = [](std::vector<std::string> args) {
    args.insert(args.begin(), {"taskset", "-c", "0"});
    return args;
  };
  const auto [best, zip9] = MeasurePair(runs, {build(book, "best"), {}}, {zip("-9"), folder});
  const std::uint64_t zip9_size = fs::file_size(zip_out);
  const auto [best_one, zip9_one_core] =
      MeasurePair(runs, {on_one_core(build(book_one, "best")), {}}, {on_one_core(zip("-9")), folder});
  const std::uint64_t best_size = ArchiveSize(book);
  const bool same = ReadAll(book) == ReadAll(book_one);

  const auto [fast, zip1] = MeasurePair(runs, {build(book, "fast"), {}}, {zip("-1"), folder});
  const std::uint64_t fast_size = ArchiveSize(book);
  const std::uint64_t zip1_size = fs::file_size(zip_out);

  Line("build, best, all cores", best, zip9, "zip -9 -r", 8.0);
  Line("build, best, one core", best_one, zip9_one_core, "zip -9 -r", 1.3);
  Line("build, fast, all cores", fast, zip1, "zip -1 -r", 8.0);
  std::printf("  size at best: archive %s, zip -9 %s (%+.1f%%: %s); one-core and all-core books %s\n",
              Mb(best_size).c_str(), Mb(zip9_size).c_str(),
              100.0 * (static_cast<double>(best_size) / static_cast<double>(zip9_size) - 1),
              best_size <= zip9_size ? "no larger, met" : "larger, NOT met", same ? "identical" : "DIFFER");
  std::printf("  size at fast: archive %s, zip -1 %s (%+.1f%%)\n", Mb(fast_size).c_str(), Mb(zip1_size).c_str(),
              100.0 * (static_cast<double>(fast_size) / static_cast<double>(zip1_size) - 1));
  fs::remove(book);
  fs::remove(book_one);
  fs::remove(zip_out);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = fs::temp_directory_path() / ("bookloom-compile-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string tool = BOOKLOOM_TOOL;
  std::vector<std::string> folders;
  int runs = 5;
  double large_gb = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--large" && i + 1 < argc) large_gb = std::atof(argv[++i]);
    else if (arg == "--generate" && i + 1 < argc) {
      fs::remove_all(work);
      GenerateBook(argv[++i], 20000);
      return 0;
    }
    else folders.push_back(arg);
  }
  std::printf("bookloom build beside zip, median of %d runs; sizes leave out the reader runtime\n", runs);
  if (large_gb > 0) {
    const fs::path large = work / "large";
    std::printf("Generating about %.1f GB in %s ...\n", large_gb, large.c_str());
    GenerateLarge(large, large_gb);
    std::uint64_t input = 0;
    for (const auto& e : fs::recursive_directory_iterator(large))
      if (e.is_regular_file()) input += e.file_size();
    for (const char* level : {"best", "fast", "none"}) {
      const Run r = Spawn({tool, "build", large.string(), "-o", (work / "large-book").string(), "--compression", level});
      std::printf("  %s source, %-4s: %7.2f s, peak memory %.0f MB (target at most 300 MB: %s)\n", Mb(input).c_str(),
                  level, r.seconds, r.peak_mb, r.peak_mb <= 300 ? "met" : "NOT met");
      fs::remove(work / "large-book");
    }
    fs::remove_all(large);
  }
  if (folders.empty() && large_gb <= 0) {
    const fs::path generated = work / "generated";
    std::printf("Generating 20,000 pages in %s ...\n", generated.c_str());
    GenerateBook(generated, 20000);
    folders.push_back(generated.string());
  }
  for (const std::string& folder : folders) Bench(tool, folder, work, runs);
  fs::remove_all(work);
  return 0;
}
