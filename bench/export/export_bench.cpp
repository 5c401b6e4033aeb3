// "bookloom export" of a folder, as a web book and as an EPUB book, beside
// "zip -9 -r" of the same folder, in the same run with the three taken in
// turn: wall time (median of the runs), peak memory and output size, on
// every core the process may use.
//
//   bookloom_export_bench [--runs N] [FOLDER ...]
//
// Without folders it takes the Python 3.11 manual of Debian's python3.11-doc
// (/usr/share/doc/python3.11/html). The line of each export ends with its
// time against zip's: an export is meant to take no longer.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measure {
  double seconds = 0;
  double peak_mb = 0;
};

// Runs args in folder and waits: wall time and the child's peak memory.
Measure RunIn(const std::vector<std::string>& args, const std::string& folder) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s\n", args[0].c_str(), folder.c_str());
    std::exit(1);
  }
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::uintmax_t SizeOf(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return fs::file_size(path, ec);
  std::uintmax_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(path, ec))
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  return total;
}

struct Job {
  const char* name;
  std::vector<std::string> args;
  fs::path output;
  std::vector<Measure> runs;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else folders.push_back(fs::absolute(arg).string());
  }
  if (folders.empty()) folders.push_back("/usr/share/doc/python3.11/html");
  const fs::path scratch = fs::temp_directory_path() / ("bookloom-export-bench-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  for (const std::string& folder : folders) {
    if (!fs::is_directory(folder)) {
      std::fprintf(stderr, "no folder %s\n", folder.c_str());
      return 1;
    }
    std::vector<Job> jobs = {
        {"zip -9 -r", {"zip", "-9", "-r", "-q", (scratch / "book.zip").string(), "."}, scratch / "book.zip", {}},
        {"export web", {BOOKLOOM_TOOL, "export", folder, "--format", "web", "-o", (scratch / "web").string()},
         scratch / "web", {}},
        {"export epub", {BOOKLOOM_TOOL, "export", folder, "-o", (scratch / "book.epub").string()},
         scratch / "book.epub", {}},
    };
    for (int r = 0; r < runs; ++r) {
      for (Job& job : jobs) {
        std::error_code ec;
        fs::remove_all(job.output, ec);
        job.runs.push_back(RunIn(job.args, folder));
      }
    }
    std::printf("%s (%u cores)\n", folder.c_str(), static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN)));
    double zip_seconds = 0;
    for (Job& job : jobs) {
      std::sort(job.runs.begin(), job.runs.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
      const Measure median = job.runs[job.runs.size() / 2];
      double peak = 0;
      for (const Measure& m : job.runs) peak = std::max(peak, m.peak_mb);
      if (zip_seconds == 0) zip_seconds = median.seconds;
      std::printf("  %-12s %7.2f s  %7.1f MB peak  %8.1f MB out", job.name, median.seconds, peak,
                  static_cast<double>(SizeOf(job.output)) / 1e6);
      if (&job != &jobs.front())
        std::printf("  %.2f x zip's time%s", median.seconds / zip_seconds, median.seconds <= zip_seconds ? "" : "  SLOWER");
      std::printf("\n");
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
