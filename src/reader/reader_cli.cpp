#include "reader/reader_cli.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "bookloom_version.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "reader/book.h"
#include "reader/browser.h"
#include "reader/launch_page.h"
#include "reader/platform.h"
#include "reader/program_name.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"
#include "reader/search_index_cache.h"
#include "reader/server.h"

namespace bookloom::reader {

namespace {

constexpr auto kStartupGrace = std::chrono::seconds(120);
// A browser that ends this soon handed the window to one already running
// (the same book opened twice); the page's own event stream then tells when
// it is closed.
constexpr auto kHandOverTime = std::chrono::seconds(3);
// The search index is built once the first page is on show, or when a
// search asks for it, or at the latest this long after the start.
constexpr auto kIndexDelay = std::chrono::seconds(3);

// A door that opens once: waiters pass when it is opened or their time is up.
class Door {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

std::optional<long> ParseWhole(std::string_view text, long low, long high) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

// A member name as it may go to a terminal: a control character of a hostile
// name would act on the terminal instead of being shown, so it is written as
// "\xNN".
std::string Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (!IsControl(c)) {
      out += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += escaped;
  }
  return out;
}

int Check(Book& book, std::ostream& out) {
  book.Pages().VerifyAll();
  book.Settings().VerifyAll();
  out << DisplayPath(book.Path()) << ": " << book.Pages().Members().size() << " members and "
      << book.Settings().Members().size() << " settings members, all intact\n";
  return 0;
}

// --check --json: the same check, its result as one object for scripts.
int CheckJson(const std::string& path, std::ostream& out) {
  nlohmann::json result = {{"book", DisplayPath(path)}};
  try {
    Book book(path);
    result["members"] = book.Pages().Members().size();
    result["settings_members"] = book.Settings().Members().size();
    book.Pages().VerifyAll();
    book.Settings().VerifyAll();
    result["ok"] = true;
  } catch (const std::exception& failure) {
    result["ok"] = false;
    result["error"] = failure.what();
  }
  out << result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return result["ok"] ? 0 : 1;
}

void ListStore(const MemberStore& store, std::ostream& out, std::string_view indent) {
  for (const Member& member : store.Members()) {
    char line[64];
    std::snprintf(line, sizeof line, "%12u %12u %-9s", member.size, member.stored_size,
                  member.deflated ? "deflated" : "raw");
    out << indent << line << Printable(member.name) << "\n";
  }
}

int Extract(Book& book, const std::string& folder, std::ostream& out, std::ostream& err) {
  if (!CreateFolder(folder)) throw Error("Cannot create folder " + folder);
  int refused = 0;
  std::size_t written = 0;
  MemberStore& store = book.Pages();
  const std::optional<FileIdentity> book_id = IdentifyFile(book.Path());
#ifdef _WIN32
  // Windows' folders cannot hold two names that differ only in letter case.
  std::unordered_set<std::string> written_names;
#endif
  for (const Member& member : store.Members()) {
    bool second = store.Find(member.name) != &member;
#ifdef _WIN32
    second = second || !written_names.insert(UpperName(member.name)).second;
#endif
    if (second) {
      err << "skipped a second member named " << Printable(member.name) << "\n";
      continue;
    }
    const auto relative = ExtractionPath(member.name);
    if (!relative) {
      err << "refused to extract " << Printable(member.name) << ": the name leads out of the folder or holds a control character\n";
      ++refused;
      continue;
    }
    // The book being read may sit in the folder under a member's name.
    if (book_id && IdentifyFile(JoinPath(folder, NativeToStored(*relative))) == book_id) {
      err << "refused to extract " << Printable(member.name) << ": it would replace the book itself\n";
      ++refused;
      continue;
    }
    WriteInside(folder, *relative, *store.Content(member));
    ++written;
  }
  out << written << " members extracted to " << folder << "\n";
  return refused == 0 ? 0 : 1;
}

// One book as the reader serves it, with its search index. With --follow a
// new one replaces it whenever its file is replaced; replies under way keep
// the one they began with.
struct Generation {
  explicit Generation(const std::string& path) : book(path) {}
  ~Generation() {
    cancel = true;
    index_wanted.Open();
    if (indexer.joinable()) indexer.join();
    if (contents.joinable()) contents.join();
  }
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;

  // Starts the work beside the serving, once app is made.
  void Start() {
    app->on_index_wanted = [this] { index_wanted.Open(); };
    // The contents are built beside the start, for the first request that
    // needs them.
    contents = std::thread([this] { book.PrepareContents(); });
    indexer = std::thread([this] {
      // The first page is not kept waiting for the index, and searching may
      // wait while pages are read.
      index_wanted.WaitFor(kIndexDelay);
      if (cancel) return;
      LowerThreadPriority();
      // The index of this book kept from an earlier run, else built and kept.
      SearchIndexCache::LoadOrBuild(index, book, SearchIndexCache::Folder(), &cancel);
    });
  }
  std::shared_ptr<ReaderApp> App(const std::shared_ptr<Generation>& self) { return {self, &*app}; }

  Book book;
  SearchIndex index;
  Door index_wanted;
  std::atomic<bool> cancel{false};
  std::thread contents;
  std::thread indexer;
  std::optional<ReaderApp> app;
};

// The text of a small file; empty when there is none.
std::string SmallFileText(const std::string& path) {
  if (!IdentifyFile(path)) return {};
  try {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 64 * 1024)));
  } catch (const std::exception&) {
    return {};
  }
}

// --follow: watches the book's file and "FILE.error" beside it until
// serving ends. A replaced book is opened and served from then on, and the
// open pages are told to reload; the text of the error file (a rebuild that
// failed) is shown on them until it goes.
void Follow(const std::string& path, const std::atomic<bool>& serving, ReaderServer& server,
            const std::function<std::shared_ptr<Generation>()>& open, std::ostream& err) {
  constexpr auto kPollInterval = std::chrono::milliseconds(150);
  std::optional<FileIdentity> served = IdentifyFile(path);
  std::string error_text = SmallFileText(path + ".error");
  while (serving) {
    std::this_thread::sleep_for(kPollInterval);
    const std::optional<FileIdentity> now = IdentifyFile(path);
    if (now && now != served) {
      served = now;
      try {
        const std::shared_ptr<Generation> next = open();
        server.Replace(next->App(next));
        server.Notify("book", R"({"rebuilt":true})");
      } catch (const std::exception& failure) {
        err << ProgramName() << ": the new book cannot be opened: " << failure.what() << "\n";
        server.Notify("book", nlohmann::json{{"error", failure.what()}}.dump(), true);
      }
    }
    const std::string text = SmallFileText(path + ".error");
    if (text == error_text) continue;
    error_text = text;
    server.Notify("book", nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  !text.empty());
  }
}

int Serve(const ReaderArguments& args, const std::string& path, std::ostream& out, std::ostream& err) {
  std::shared_ptr<Generation> first = std::make_shared<Generation>(path);
  Book& book = first->book;
  const std::string data = ReaderDataFolder();
  const std::string book_folder = data.empty() ? std::string() : data + kNativeSeparator + book.IdentityText();
  ReaderState state(book_folder.empty() ? std::string() : book_folder + kNativeSeparator + "state.json");
  ReaderServer server;

  const bool use_browser = !args.no_browser && HaveDisplay();
  ServerOptions options;
  options.port = args.port;
  options.preferred_port = PreferredPort(book.Identity());
  // Inflating large pages for many clients at once wants a thread per core,
  // up to a few.
  options.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 8);
  if (args.idle_exit_seconds) options.idle_exit = std::chrono::seconds(*args.idle_exit_seconds);
  if (use_browser) options.startup_grace = kStartupGrace;
  const unsigned port = server.Listen(options);

  // Every book served in turn is one reader to the browser: one token, one
  // session, one state.
  ReaderAppOptions app_options{port, MakeToken(), MakeToken()};
  if (args.contents_budget) app_options.contents_budget = *args.contents_budget;
  const auto entry_used = std::make_shared<std::atomic<bool>>(false);
  // The browser is started on a page of the disk that leads to the first
  // address, never on the address itself: a command line is there for
  // every user of the machine to read.
  std::unique_ptr<LaunchPage> launch;
  const auto set_up = [&](Generation& generation) {
    ReaderApp& app = generation.app.emplace(generation.book, state, generation.index, app_options);
    app.ShareEntry(entry_used);
    app.on_exit = [&server] { server.StopSoon(); };
    app.open_address = [](const std::string& address) { return OpenWithDesktop(address); };
    app.on_entry_used = [&launch] {
      if (launch) launch->Remove();
    };
    generation.Start();
  };
  set_up(*first);
  ReaderApp& app = *first->app;

  BrowserProcess window;
  const std::string url = app.EntryUrl();
  if (use_browser) {
    try {
      launch = std::make_unique<LaunchPage>(url);
    } catch (const Error& error) {
      err << ProgramName() << ": " << MessageWithReason(error) << "; open this address:\n";
    }
  }
  if (!use_browser || !launch) {
    out << url << std::endl;
  } else if (const auto browser = FindAppBrowser()) {
    AppWindow app_window;
    app_window.url = launch->FileUrl();
    app_window.profile_folder =
        (book_folder.empty() ? TemporaryFolder() + kNativeSeparator + "bookloom-reader-" + book.IdentityText()
                             : book_folder) +
        kNativeSeparator + "browser";
    app_window.width = book.Config().form_width;
    app_window.height = book.Config().form_height;
    app_window.maximized = book.Config().max_show;
    app_window.no_sandbox = BrowserNeedsNoSandbox();
    const auto started = std::chrono::steady_clock::now();
    try {
      // The window is this browser process: the reader lives as long as it
      // does, whatever its pages do. A browser that handed the window over
      // leaves the pages' event streams to tell.
      server.SetIdleExit(false);
      window.Start(AppBrowserArguments(*browser, app_window), [&server, started] {
        if (std::chrono::steady_clock::now() - started > kHandOverTime) server.Stop();
        else server.SetIdleExit(true);
      });
    } catch (const Error& error) {
      server.SetIdleExit(true);
      err << ProgramName() << ": " << error.what() << "\n";
      out << url << std::endl;
    }
  } else if (!OpenWithDesktop(launch->FileUrl())) {
    err << ProgramName() << ": no browser found; open this address:\n";
    out << url << std::endl;
  }

  std::atomic<bool> serving{true};
  std::thread follower;
  if (args.follow) {
    follower = std::thread([&] {
      Follow(path, serving, server, [&] {
        auto next = std::make_shared<Generation>(path);
        set_up(*next);
        return next;
      }, err);
    });
  }
  server.Run(first->App(first));
  serving = false;
  if (follower.joinable()) follower.join();
  server.Replace(nullptr);
  first.reset();
  window.Terminate();
  launch.reset();
  return 0;
}

}  // namespace

std::optional<ReaderArguments> ParseReaderArguments(const std::vector<std::string>& args, std::string& error) {
  ReaderArguments parsed;
  int actions = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string text;
    if (a == "--check") {
      parsed.action = ReaderAction::kCheck;
      ++actions;
    } else if (a == "--list") {
      parsed.action = ReaderAction::kList;
      ++actions;
    } else if (a == "--extract") {
      if (!value(parsed.extract_folder)) return std::nullopt;
      parsed.action = ReaderAction::kExtract;
      ++actions;
    } else if (a == "--version") {
      parsed.action = ReaderAction::kVersion;
      ++actions;
    } else if (a == "--help" || a == "-h") {
      parsed.action = ReaderAction::kHelp;
      ++actions;
    } else if (a == "--no-browser") {
      parsed.no_browser = true;
    } else if (a == "--json") {
      parsed.json = true;
    } else if (a == "--port") {
      if (!value(text)) return std::nullopt;
      const auto port = ParseWhole(text, 0, 65535);
      if (!port) {
        error = "--port needs a number from 0 to 65535";
        return std::nullopt;
      }
      parsed.port = static_cast<unsigned>(*port);
    } else if (a == "--book") {
      if (!value(parsed.book)) return std::nullopt;
    } else if (a == "--follow") {
      parsed.follow = true;
    } else if (a == "--idle-exit") {
      if (!value(text)) return std::nullopt;
      const auto seconds = ParseWhole(text, 1, 86400);
      if (!seconds) {
        error = "--idle-exit needs a number of seconds";
        return std::nullopt;
      }
      parsed.idle_exit_seconds = static_cast<int>(*seconds);
    } else if (a == "--contents-budget") {
      if (!value(text)) return std::nullopt;
      const auto budget = ParseWhole(text, 0, 100000000);
      if (!budget) {
        error = "--contents-budget needs a number of nodes";
        return std::nullopt;
      }
      parsed.contents_budget = static_cast<std::size_t>(*budget);
    } else {
      error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  if (actions > 1) {
    error = "--check, --list, --extract, --version and --help go alone";
    return std::nullopt;
  }
  if (parsed.json && parsed.action != ReaderAction::kCheck) {
    error = "--json goes with --check";
    return std::nullopt;
  }
  return parsed;
}

std::string ReaderHelpText() {
  return "Usage: " + ProgramName() + " [OPTION]\n"
         "Shows the eBook this program carries. Without options it opens the book in a\n"
         "browser window.\n"
         "\n"
         "  --check          verify every member of the book and exit (0: intact)\n"
         "  --json           with --check: print the result as one JSON object\n"
         "  --list           list the book's members: size, stored size, storage, name\n"
         "  --extract DIR    write the book's members into DIR\n"
         "  --no-browser     do not open a window; print the book's address as the first\n"
         "                   line and serve it\n"
         "  --port N         serve on port N (0: any free port); by default each book has\n"
         "                   a port of its own\n"
         "  --version        print the version and exit\n"
         "  --help           print this text and exit\n"
         "\n"
         "For testing and development:\n"
         "  --book FILE      use the archive at the end of FILE instead of this program's\n"
         "  --idle-exit S    end S seconds after the last page was closed (default 10)\n"
         "  --follow         with --book: serve FILE anew whenever it is replaced, reloading\n"
         "                   the open pages, and show the text of FILE.error on them\n"
         "\n"
         "Environment: BOOKLOOM_BROWSER names the Chromium-family browser to use;\n"
         "bookmarks and the last page read are kept under $XDG_DATA_HOME/bookloom-reader\n"
         "(on Windows %APPDATA%\\bookloom-reader), the search index of each book under\n"
         "$XDG_DATA_HOME/bookloom-reader/search-index (%LOCALAPPDATA% on Windows).\n";
}

std::optional<std::string> ExtractionPath(std::string_view member_name) {
  if (member_name.empty() || member_name.front() == '\\' || member_name.front() == '/') return std::nullopt;
  std::string path;
  std::size_t start = 0;
  while (start <= member_name.size()) {
    auto end = member_name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = member_name.size();
    const std::string_view segment = member_name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == ".." || segment.find(':') != std::string_view::npos)
      return std::nullopt;
    for (const char c : segment)
      if (IsControl(c)) return std::nullopt;
    if (!path.empty()) path += '/';
    path += segment;
    start = end + 1;
  }
  return path;
}

int RunReader(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto parsed = ParseReaderArguments(args, error);
  if (!parsed) {
    err << ProgramName() << ": " << error << "\n" << "Try --help.\n";
    return 2;
  }
  if (parsed->action == ReaderAction::kHelp) {
    out << ReaderHelpText();
    return 0;
  }
  if (parsed->action == ReaderAction::kVersion) {
    out << "bookloom-reader " << BOOKLOOM_VERSION << "\n";
    return 0;
  }
  const std::string path = parsed->book.empty() ? OwnExecutable() : parsed->book;
  try {
    switch (parsed->action) {
      case ReaderAction::kCheck: {
        if (parsed->json) return CheckJson(path, out);
        Book book(path);
        return Check(book, out);
      }
      case ReaderAction::kList: {
        Book book(path);
        ListStore(book.Pages(), out, "");
        out << kSettingsArchiveMember << ":\n";
        ListStore(book.Settings(), out, "  ");
        return 0;
      }
      case ReaderAction::kExtract: {
        Book book(path);
        return Extract(book, parsed->extract_folder, out, err);
      }
      default:
        return Serve(*parsed, path, out, err);
    }
  } catch (const std::exception& failure) {
    err << ProgramName() << ": " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace bookloom::reader
