// The deflate engines side by side on the same members: zlib (compress2)
// and libdeflate (one-shot zlib format) at each of the four levels, one
// member at a time on one thread, time and size; the largest member alone,
// also as the archive deflates it in pieces on all cores; and CRC-32 per
// core. Every stream is inflated back and compared with its member.
//
//   bookloom_engine_bench [--reps R] [--best-levels] [FOLDER ...]
//
// --best-levels adds zlib's level 9 beside libdeflate's levels 6 to 12, the
// choices there are for Best.
//
// Without folders it uses 4,000 generated pages; Debian's python3.11-doc
// (/usr/share/doc/python3.11/html) makes a good real folder.
#include <libdeflate.h>
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/archive/lum_zip.h"
#include "core/platform/parallel.h"
#include "generated_pages.h"

namespace fs = std::filesystem;
using bookloom::Bytes;

namespace {

double BestSeconds(int reps, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::vector<Bytes> LoadFolder(const std::string& folder) {
  std::vector<Bytes> members;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    members.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return members;
}

// Pages as the compile bench generates them.
std::vector<Bytes> GeneratePages(int pages) {
  bookloom::bench::PageGenerator generator;
  std::vector<Bytes> members;
  for (int i = 0; i < pages; ++i) {
    const std::string html = generator.Page(i);
    members.emplace_back(html.begin(), html.end());
  }
  return members;
}

void CheckInflates(const Bytes& stream, const Bytes& member) {
  Bytes out(member.size());
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK || size != member.size() ||
      out != member) {
    std::fprintf(stderr, "a stream did not inflate back to its member\n");
    std::exit(1);
  }
}

Bytes Zlib(const Bytes& member, int level) {
  uLongf size = compressBound(static_cast<uLong>(member.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, member.data(), static_cast<uLong>(member.size()), level) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

Bytes Libdeflate(libdeflate_compressor* c, const Bytes& member) {
  Bytes out(libdeflate_zlib_compress_bound(c, member.size()));
  out.resize(libdeflate_zlib_compress(c, member.data(), member.size(), out.data(), out.size()));
  return out;
}

struct Result {
  double seconds = 0;
  std::size_t bytes = 0;
};

void Compare(const char* what, const Result& zlib, const Result& ours, const char* ours_name) {
  const double speed = zlib.seconds / ours.seconds;
  const double size = 100.0 * (static_cast<double>(ours.bytes) / static_cast<double>(zlib.bytes) - 1);
  std::printf("  %-26s zlib %8.3f s %11zu B   %-10s %8.3f s %11zu B   %5.2fx faster, %+5.1f%% size%s\n", what,
              zlib.seconds, zlib.bytes, ours_name, ours.seconds, ours.bytes, speed, size,
              speed > 1 && size <= 0 ? "  (wins on both)" : "");
}

void Corpus(const std::string& name, const std::vector<Bytes>& members, int reps, bool best_levels) {
  std::size_t total = 0;
  for (const Bytes& m : members) total += m.size();
  std::printf("\n%s: %zu members, %.2f MB; one thread, each member on its own, best of %d\n", name.c_str(),
              members.size(), static_cast<double>(total) / 1e6, reps);
  // Each compression level: zlib at its zlib level, libdeflate at the level
  // the archive uses for it (and, for Good, also at zlib's number).
  struct Level {
    std::string name;
    int zlib;
    int libdeflate;
  };
  std::vector<Level> levels = {{"None (0 / 0)", 0, 0}, {"Fast (1 / 1)", 1, 1}, {"Good (6 / 7)", 6, 7},
                               {"Good at 6 (6 / 6)", 6, 6}, {"Best (9 / 9)", 9, 9}};
  if (best_levels) {
    for (int level = 6; level <= 12; ++level)
      if (level != 9) levels.push_back({"Best at " + std::to_string(level) + " (9 / " + std::to_string(level) + ")", 9, level});
  }
  for (const auto& level : levels) {
    Result zlib, ours;
    zlib.seconds = BestSeconds(reps, [&] {
      zlib.bytes = 0;
      for (const Bytes& m : members) zlib.bytes += Zlib(m, level.zlib).size();
    });
    libdeflate_compressor* c = libdeflate_alloc_compressor(level.libdeflate);
    ours.seconds = BestSeconds(reps, [&] {
      ours.bytes = 0;
      for (const Bytes& m : members) ours.bytes += Libdeflate(c, m).size();
    });
    for (const Bytes& m : members) {
      CheckInflates(Zlib(m, level.zlib), m);
      CheckInflates(Libdeflate(c, m), m);
    }
    libdeflate_free_compressor(c);
    Compare(level.name.c_str(), zlib, ours, "libdeflate");
  }

  const Bytes& largest = *std::max_element(members.begin(), members.end(),
                                           [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
  const unsigned cores = bookloom::UsableCores();
  std::printf("  largest member, %.2f MB, level 9:\n", static_cast<double>(largest.size()) / 1e6);
  Result zlib, whole, pieced_one, pieced_all;
  zlib.seconds = BestSeconds(reps, [&] { zlib.bytes = Zlib(largest, 9).size(); });
  libdeflate_compressor* c = libdeflate_alloc_compressor(9);
  whole.seconds = BestSeconds(reps, [&] { whole.bytes = Libdeflate(c, largest).size(); });
  libdeflate_free_compressor(c);
  std::uint32_t crc = 0;
  pieced_one.seconds = BestSeconds(reps, [&] { pieced_one.bytes = bookloom::DeflateInPieces(largest, 9, 1, crc).size(); });
  Bytes pieced;
  pieced_all.seconds = BestSeconds(reps, [&] {
    pieced = bookloom::DeflateInPieces(largest, 9, cores, crc);
    pieced_all.bytes = pieced.size();
  });
  CheckInflates(pieced, largest);
  Compare("whole, one thread", zlib, whole, "libdeflate");
  Compare("zlib pieces, one thread", zlib, pieced_one, "pieces");
  Compare(("zlib pieces, " + std::to_string(cores) + " threads").c_str(), zlib, pieced_all, "pieces");
}

void CrcSpeed(int reps) {
  Bytes data(256u << 20);
  std::mt19937_64 rng(3);
  for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
    const std::uint64_t v = rng();
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, data.data() + i);
  }
  std::uint32_t a = 0, b = 0;
  const double zlib = BestSeconds(reps, [&] { a = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))); });
  const double ours = BestSeconds(reps, [&] { b = bookloom::Crc32(data); });
  bookloom::MemoryStream memory(data);
  std::uint32_t all = 0;
  const double parallel = BestSeconds(reps, [&] { all = bookloom::TLumZip::StreamCRC(memory, 0); });
  const double gb = static_cast<double>(data.size()) / 1e9;
  std::printf("\nCRC-32 of 256 MiB: zlib crc32 %.1f GB/s, archive Crc32 (libdeflate) %.1f GB/s on one core (%.2fx, "
              "target at least 1x: %s), StreamCRC on %u cores %.1f GB/s; %s\n",
              gb / zlib, gb / ours, zlib / ours, zlib / ours >= 1 ? "met" : "NOT met", bookloom::UsableCores(),
              gb / parallel, a == b && b == all ? "same CRC" : "CRC MISMATCH");
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  bool best_levels = false;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--best-levels") best_levels = true;
    else folders.push_back(arg);
  }
  for (const std::string& folder : folders) Corpus(folder, LoadFolder(folder), reps, best_levels);
  Corpus("4,000 generated pages", GeneratePages(4000), reps, best_levels);
  CrcSpeed(reps);
  return 0;
}
