// Measures AddStream at each compression level and StreamCRC in MB/s, each
// beside zlib's compress2 / crc32 on the same bytes (the archive deflates
// with libdeflate and, above 1 MiB, in pieces on all cores; the sizes are
// printed side by side, the CRCs must agree).
//
//   bookloom_bench [--mb N] [--reps R]     (defaults: 64 MB, best of 3)
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/archive/crc32.h"
#include "core/archive/lum_zip.h"
#include "core/platform/stream.h"

namespace {

using bookloom::Bytes;
using bookloom::TFileCompressionLevel;
using bookloom::TLumZip;

// Three parts page-like text to one part random bytes, interleaved in
// 64 KiB runs, like a book of pages with pictures.
Bytes MixedData(std::size_t size) {
  static const char* const kWords[] = {"the ", "book ", "page ", "<p>", "</p>\r\n", "chapter ", "loom ",
                                       "weave ", "thread ", "<a href=\"x.htm\">", "</a> ", "and ", "of ",
                                       "<img src=\"pic.jpg\"> ", "<h2>", "</h2>\r\n"};
  std::mt19937 rng(42);
  Bytes out;
  out.reserve(size + 64);
  constexpr std::size_t kRun = 64 * 1024;
  while (out.size() < size) {
    const bool random = (out.size() / kRun) % 4 == 3;
    const std::size_t end = std::min(size, out.size() + kRun);
    while (out.size() < end) {
      if (random) {
        out.push_back(static_cast<std::uint8_t>(rng()));
      } else {
        const std::string_view w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w.begin(), w.end());
      }
    }
  }
  out.resize(size);
  return out;
}

// Best wall time of reps runs, in seconds.
double BestSeconds(int reps, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void Row(const char* what, std::size_t bytes, double ours, double zlib, const std::string& note) {
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("%-34s %10.1f %10.1f %7.2fx  %s\n", what, mb / ours, mb / zlib, zlib / ours, note.c_str());
}

// compress2 as one call, the reference for one member.
std::size_t ZlibCompress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) std::abort();
  return size;
}

// One member added to an empty archive in memory; returns its stored size.
std::size_t AddOne(bookloom::MemoryStream& source, TFileCompressionLevel level) {
  bookloom::MemoryStream archive;
  TLumZip zip;
  zip.SetCompressionLevel(level);
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  zip.AddStream(source, "member.htm");
  bookloom::TArchiveEntry entry;
  zip.GetFileInfo(0, entry);
  return entry.stored_size;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = 64;
  int reps = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--mb") megabytes = std::strtoul(argv[i + 1], nullptr, 10);
    if (arg == "--reps") reps = std::max(1, std::atoi(argv[i + 1]));
  }
  const Bytes data = MixedData(megabytes * 1000 * 1000);
  std::printf("%zu MB of mixed text and random data, best of %d\n\n", megabytes, reps);
  std::printf("%-34s %10s %10s %8s\n", "operation", "ours MB/s", "zlib MB/s", "speedup");

  const struct {
    TFileCompressionLevel level;
    const char* name;
  } levels[] = {{TFileCompressionLevel::fcNone, "AddStream fcNone (level 0)"},
                {TFileCompressionLevel::fcFastest, "AddStream fcFastest (level 1)"},
                {TFileCompressionLevel::fcDefault, "AddStream fcDefault (level -1)"},
                {TFileCompressionLevel::fcMaximum, "AddStream fcMaximum (level 9)"}};
  bookloom::MemoryStream source(data);
  for (const auto& l : levels) {
    const int zlib_level = bookloom::ZlibLevel(l.level);
    std::size_t ours_size = 0, zlib_size = 0;
    const double ours = BestSeconds(reps, [&] { ours_size = AddOne(source, l.level); });
    const double zlib = BestSeconds(reps, [&] { zlib_size = ZlibCompress(data, zlib_level); });
    std::string note = "stored " + std::to_string(ours_size) + ", compress2 " + std::to_string(zlib_size);
    if (l.level == TFileCompressionLevel::fcNone) note += " (level 0 never shrinks: stored raw without deflating)";
    Row(l.name, data.size(), ours, zlib, note);
  }

  // Pages are small: the same bytes as 64 KiB members, each deflated on its own.
  {
    constexpr std::size_t kPage = 64 * 1024;
    std::vector<bookloom::MemoryStream> pages;
    for (std::size_t at = 0; at < data.size(); at += kPage) {
      const auto end = std::min(data.size(), at + kPage);
      pages.emplace_back(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    const double ours = BestSeconds(reps, [&] {
      bookloom::MemoryStream archive;
      TLumZip zip;
      zip.SetArchiveStream(&archive);
      zip.OpenArchive();
      for (std::size_t i = 0; i < pages.size(); ++i) zip.AddStream(pages[i], "page" + std::to_string(i) + ".htm");
      zip.FlushArchive();
    });
    const double zlib = BestSeconds(reps, [&] {
      Bytes out(compressBound(kPage));
      for (std::size_t at = 0; at < data.size(); at += kPage) {
        uLongf size = static_cast<uLongf>(out.size());
        const auto n = static_cast<uLong>(std::min(kPage, data.size() - at));
        compress2(out.data(), &size, data.data() + at, n, Z_DEFAULT_COMPRESSION);
      }
    });
    Row("AddStream 64 KiB members + flush", data.size(), ours, zlib, "fcDefault; zlib: compress2 per page");
  }

  // StreamCRC over memory and over a file (read through its block buffer).
  {
    bookloom::MemoryStream memory(data);
    std::uint32_t ours_crc = 0, zlib_crc = 0;
    const double ours = BestSeconds(reps, [&] { ours_crc = TLumZip::StreamCRC(memory, 0); });
    const double zlib = BestSeconds(reps, [&] {
      zlib_crc = static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    });
    Row("StreamCRC (memory stream)", data.size(), ours, zlib, ours_crc == zlib_crc ? "same CRC" : "CRC MISMATCH");

    const std::string path =
        (std::filesystem::temp_directory_path() / ("bookloom-bench-" + std::to_string(::getpid()))).string();
    {
      bookloom::FileStream file(path, bookloom::FileStream::Mode::kCreate);
      file.WriteBuffer(data.data(), data.size());
    }
    bookloom::FileStream file(path, bookloom::FileStream::Mode::kOpenRead);
    std::uint32_t file_crc = 0;
    const double ours_file = BestSeconds(reps, [&] { file_crc = TLumZip::StreamCRC(file, 0); });
    Row("StreamCRC (file stream)", data.size(), ours_file, zlib, file_crc == zlib_crc ? "same CRC" : "CRC MISMATCH");
    std::filesystem::remove(path);

    const double slices = BestSeconds(reps, [&] { ours_crc = bookloom::Crc32(data); });
    Row("Crc32 (one block)", data.size(), slices, zlib, ours_crc == zlib_crc ? "same CRC" : "CRC MISMATCH");
  }
  return 0;
}
