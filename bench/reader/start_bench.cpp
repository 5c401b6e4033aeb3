// Time from starting the reader to its first page served, for a book of
// about 500 MB, beside one pass of `cat` over the same file. The reader reads
// the whole file once to check the archive's CRC (on all cores, the parts
// joined afterwards) and inflates nothing before it is asked for, so the two
// should be close.
//
//   bookloom_reader_start_bench READER [SIZE_MB]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/platform/parallel.h"
#include "core/platform/stream.h"

extern char** environ;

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

pid_t Spawn(const std::vector<std::string>& args, int stdout_fd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&files, stdout_fd, 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// cat writes into a pipe that this process drains: with /dev/null as its
// output cat may skip the copying altogether.
double TimeCat(const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t pid = Spawn({"/bin/cat", path}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  static char buffer[1 << 17];
  while (::read(pipe_fds[0], buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipe_fds[0]);
  return Seconds(Clock::now() - start);
}

// One HTTP/1.1 request on a fresh connection; returns the whole response.
std::string Request(int port, const std::string& text) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  ::send(fd, text.data(), text.size(), 0);
  std::string response;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return response;
}

double TimeReader(const std::string& reader, const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t pid = Spawn({reader, "--no-browser", "--port", "0", "--book", path}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  std::string line;
  char c = 0;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
  // http://127.0.0.1:PORT/?t=TOKEN
  const auto colon = line.rfind(':');
  const int port = std::atoi(line.c_str() + colon + 1);
  const std::string token = line.substr(line.find("t=") + 2);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string entry = Request(port, "GET /?t=" + token + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  const auto cookie_at = entry.find("Set-Cookie: ");
  const std::string cookie = entry.substr(cookie_at + 12, entry.find(';', cookie_at) - cookie_at - 12);
  const std::string page =
      Request(port, "GET /book/start.htm HTTP/1.1\r\n" + host + "Cookie: " + cookie + "\r\nConnection: close\r\n\r\n");
  const double elapsed = Seconds(Clock::now() - start);
  if (page.rfind("HTTP/1.1 200", 0) != 0) {
    std::fprintf(stderr, "the first page was not served:\n%s\n", page.substr(0, 200).c_str());
    std::exit(1);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipe_fds[0]);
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
