// Compile time and output size of CompileBook, on one thread and on every
// core, beside "zip -9 -r" of the same folder measured in the same run.
//
//   bookloom_compile_bench [--threads N] [FOLDER ...]
//
// --threads N measures N threads only instead of one and every core.
// Without folders it generates a book of 20,000 pages in a temporary folder.
// A Debian "-doc" HTML manual makes a good real folder, for example
// /usr/share/doc/python3.11/html or /usr/share/doc/gcc-12-doc.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/compiler/compile_book.h"
#include "core/platform/paths.h"
#include "core/sources/file_helpers.h"
#include "core/sources/source_scan.h"

namespace fs = std::filesystem;
using namespace bookloom;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A folder of pages that reads like a manual: nested chapters, prose built
// from a vocabulary, a style sheet and a few incompressible pictures.
void GenerateBook(const fs::path& root, int pages) {
  static const char* const kWords[] = {
      "weave",  "thread", "loom",   "warp",    "weft",    "shuttle", "pattern", "colour", "tension", "fibre",
      "the",    "and",    "of",     "to",      "a",       "in",      "with",    "each",   "row",     "cloth",
      "twill",  "plain",  "satin",  "heddle",  "reed",    "beam",    "treadle", "draft",  "yarn",    "spool",
      "before", "after",  "slowly", "tightly", "between", "across",  "under",   "over",   "edge",    "border"};
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(kWords)) - 1);
  std::uniform_int_distribution<int> length(300, 1500);
  fs::create_directories(root / "css");
  std::FILE* css = std::fopen((root / "css" / "book.css").c_str(), "wb");
  std::fputs("body { font-family: serif; margin: 2em; }\nh1 { color: #335; }\n", css);
  std::fclose(css);
  for (int i = 0; i < pages; ++i) {
    const fs::path dir = root / ("part" + std::to_string(i / 2000)) / ("chapter" + std::to_string(i / 100));
    fs::create_directories(dir);
    std::string html = "<html><head><title>Page " + std::to_string(i) +
                       "</title><link rel=\"stylesheet\" href=\"../../css/book.css\"></head><body><h1>Page " +
                       std::to_string(i) + "</h1><p>";
    const int words = length(rng);
    for (int w = 0; w < words; ++w) {
      html += kWords[word(rng)];
      html += (w % 17 == 16) ? ".</p><p>" : " ";
    }
    html += "</p></body></html>\n";
    std::FILE* f = std::fopen((dir / ("page" + std::to_string(i) + ".htm")).c_str(), "wb");
    std::fwrite(html.data(), 1, html.size(), f);
    std::fclose(f);
    if (i % 500 == 0) {
      std::string picture(40000, '\0');
      for (char& c : picture) c = static_cast<char>(rng());
      std::FILE* p = std::fopen((dir / ("figure" + std::to_string(i) + ".jpg")).c_str(), "wb");
      std::fwrite(picture.data(), 1, picture.size(), p);
      std::fclose(p);
    }
  }
}

void MakeProject(const std::string& folder, Project& project) {
  SourceScanner scanner;
  SourceScanResult scan = scanner.Run(folder);
  if (!scan.folder_path) throw Error("no such folder: " + folder);
  project.source_files = std::move(scan.rows);
  project.settings.FilePath = *scan.folder_path;
  project.pictures.logo = Picture::FromImage(RgbaImage(100, 30, {40, 60, 120, 255}));
  project.pictures.toolbar_background = Picture::FromImage(RgbaImage(64, 40, {200, 200, 210, 255}));
  for (auto& glyph : project.pictures.glyphs) glyph = Picture::FromImage(RgbaImage(24, 24, {90, 90, 90, 255}));
  project.pictures.icon = Picture::FromBytes(PictureKind::kIcon, BuildEbookIconFile(RgbaImage(32, 32, {0, 128, 0, 255})));
}

// Runs "zip -9 -r -q OUT ." in folder; the seconds it took, or a negative
// number when zip is not there.
double TimeZip(const std::string& folder, const std::string& out) {
  fs::remove(out);
  const auto start = Clock::now();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    ::execlp("zip", "zip", "-9", "-r", "-q", out.c_str(), ".", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(start);
}

void Measure(const std::string& folder, const fs::path& work, const std::vector<unsigned>& thread_counts) {
  Project project;
  MakeProject(folder, project);
  std::int64_t input = 0;
  for (const FileEntry& row : project.source_files) input += std::max<std::int64_t>(0, FileSize64Of(FullPath(folder, row)));
  std::printf("\n%s\n  %zu files, %s\n", folder.c_str(), project.source_files.size(), SizeText(input).c_str());

  CompileOptions options;
  options.runtime.image.assign(303616, 0x90);
  options.runtime.icon_offset = 301128;

  for (const unsigned threads : thread_counts) {
    options.threads = threads;
    project.settings.OutFile = (work / ("book-" + std::to_string(threads))).string();
    // The progress reports split the time: up to the settings archive, the
    // pages, and the finish (registry, trailer, the check of the whole file).
    Clock::time_point settings_done, pages_done;
    options.progress = [&](int position, int maximum) {
      if (position == 2) settings_done = Clock::now();
      if (position == maximum - 2) pages_done = Clock::now();
    };
    const auto start = Clock::now();
    CompileBook(project, options);
    const auto end = Clock::now();
    const auto secs = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("  CompileBook, best, %2u thread%s  %7.2f s  %s  (settings %.2f s, pages %.2f s, finish %.2f s)\n",
                threads, threads == 1 ? " " : "s", secs(start, end),
                SizeText(FileSize64Of(project.settings.OutFile)).c_str(), secs(start, settings_done),
                secs(settings_done, pages_done), secs(pages_done, end));
    fs::remove(project.settings.OutFile);
  }
  const std::string zip_out = (work / "book.zip").string();
  const double zip_seconds = TimeZip(AbsolutePath(folder), zip_out);
  if (zip_seconds < 0) {
    std::printf("  zip -9 -r: zip is not installed\n");
  } else {
    std::printf("  zip -9 -r                      %7.2f s  %s\n", zip_seconds,
                SizeText(FileSize64Of(zip_out)).c_str());
  }
  fs::remove(zip_out);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = fs::temp_directory_path() / ("bookloom-compile-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  try {
    std::vector<std::string> folders;
    std::vector<unsigned> thread_counts{1u, std::max(1u, std::thread::hardware_concurrency())};
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--threads" && i + 1 < argc) thread_counts = {static_cast<unsigned>(std::stoul(argv[++i]))};
      else folders.push_back(arg);
    }
    if (folders.empty()) {
      const fs::path generated = work / "generated";
      std::printf("Generating 20,000 pages in %s ...\n", generated.c_str());
      GenerateBook(generated, 20000);
      folders.push_back(generated.string());
    }
    for (const std::string& folder : folders) Measure(folder, work, thread_counts);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
