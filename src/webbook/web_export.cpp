#include "webbook/web_export.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <system_error>

#include "core/appearance/icon.h"
#include "core/compiler/compile_book.h"
#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "reader/book.h"
#include "reader/embedded_files.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/search_index.h"
#include "reader/skin.h"
#include "webbook/static_search.h"
#include "webbook/static_skin.h"

namespace bookloom {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::string_view kMarkerFile = "data/export.json";
constexpr std::string_view kGenerator = "bookloom web book";
constexpr std::string_view kCancelled = "The export was cancelled";

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool IsWebBook(const fs::path& dir) {
  std::FILE* file = std::fopen((dir / kMarkerFile).c_str(), "rb");
  if (file == nullptr) return false;
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  const Json marker = Json::parse(text, nullptr, false);
  return marker.is_object() && marker.value("generator", "") == kGenerator;
}

// path lies in dir or is dir (both made absolute and their links resolved
// as far as they exist).
bool Inside(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  const fs::path d = fs::weakly_canonical(dir, ec);
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (di->empty()) continue;  // the empty last part of "a/b/"
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

void CheckOutput(const fs::path& dir, const Project& project, bool force) {
  std::error_code ec;
  for (const std::string& input : {project.settings.FilePath, project.settings.AboutPath, project.ProjectFileName})
    if (!input.empty() && Inside(input, dir))
      throw Error("Cannot create folder " + dir.string() + ": it holds the book's own files (" + input + ")");
  // Inside a source folder the web book would become pages of the next one.
  for (const std::string& folder : {project.settings.FilePath, project.settings.AboutPath})
    if (!folder.empty() && Inside(dir, folder))
      throw Error("Cannot create folder " + dir.string() + ": it lies in the book's own folder " + folder);
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status)) throw Error("Cannot create folder " + dir.string() + ": a file of that name exists");
  if (fs::is_empty(dir, ec) || IsWebBook(dir) || force) return;
  throw Error("Cannot create folder " + dir.string() +
              ": it holds other files than a web book written before (--force replaces it)");
}

// Files written into the folder being made, from many threads.
class FolderWriter {
 public:
  explicit FolderWriter(fs::path root) : root_(std::move(root)) {}

  void Write(const std::string& relative, std::string_view bytes) {
    const fs::path path = root_ / relative;
    MakeFolders(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) Raise("Cannot create file %s", path.string());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) Raise("Cannot create file %s", path.string());
    std::lock_guard lock(mutex_);
    ++files_;
    size_ += bytes.size();
  }
  std::size_t Files() const { return files_; }
  std::uint64_t Size() const { return size_; }

 private:
  void MakeFolders(const fs::path& folder) {
    {
      std::lock_guard lock(mutex_);
      if (made_.count(folder.string())) return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec && !fs::is_directory(folder)) Raise("Cannot create file %s", folder.string());
    std::lock_guard lock(mutex_);
    made_.insert(folder.string());
  }

  fs::path root_;
  std::mutex mutex_;
  std::set<std::string> made_;
  std::size_t files_ = 0;
  std::uint64_t size_ = 0;
};

// The folder path of a member: "a\b c.htm" -> "a/b c.htm"; nothing for a
// name that would leave its folder.
std::optional<std::string> MemberPath(std::string_view name) {
  std::string path;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return std::nullopt;
    if (!path.empty()) path += '/';
    path += part;
    start = end + 1;
  }
  return path;
}

// The reader's addresses ("/book/...", "/res/...") made relative to the
// web book's page, so that the book works under any path.
void RelativeAddresses(Json& json) {
  static const std::set<std::string, std::less<>> kAddressKeys = {
      "url", "src", "icon", "image", "closeUrl", "toolbarBackground", "captionbar", "borders", "capbutton"};
  if (json.is_array()) {
    for (Json& item : json) RelativeAddresses(item);
    return;
  }
  if (!json.is_object()) return;
  for (auto& [key, value] : json.items()) {
    if (value.is_string() && kAddressKeys.count(key)) {
      const std::string& text = value.get_ref<const std::string&>();
      if (text.starts_with("/book/") || text.starts_with("/res/")) value = text.substr(1);
    } else {
      RelativeAddresses(value);
    }
  }
}

// The reader's answer to GET target, as JSON.
Json Answer(reader::ReaderApp& app, const std::string& target) {
  reader::HttpRequest request;
  request.method = "GET";
  request.target = target;
  reader::HttpReply reply = app.Handle(request);
  if (reply.later) reply = reply.later();
  if (reply.status != 200) throw Error("The book cannot be read: " + target + " gave " + std::to_string(reply.status));
  Json json = Json::parse(reply.body, nullptr, false);
  if (json.is_discarded()) throw Error("The book cannot be read: " + target);
  RelativeAddresses(json);
  return json;
}

std::string Body(reader::ReaderApp& app, const std::string& target) {
  reader::HttpRequest request;
  request.method = "GET";
  request.target = target;
  const reader::HttpReply reply = app.Handle(request);
  return std::string(reply.body);
}

// A name for a folder beside dir that no one else uses.
fs::path SideFolder(const fs::path& dir, std::string_view what) {
  return dir.parent_path() / ("." + dir.filename().string() + "." + std::string(what) + "-" + reader::MakeToken().substr(0, 12));
}

// Removes a folder being made, unless it became the output.
struct FolderGuard {
  fs::path path;
  ~FolderGuard() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

bool WebFolderNeedsForce(const std::string& dir) {
  std::error_code ec;
  const fs::path path(dir);
  return fs::is_directory(path, ec) && !fs::is_empty(path, ec) && !IsWebBook(path);
}

WebExportReport ExportWeb(Project& project, const WebExportOptions& options) {
  if (options.output_dir.empty()) throw Error("The web book needs an output folder");
  fs::path dir = fs::absolute(fs::path(options.output_dir)).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();
  CheckOutput(dir, project, options.force);
  const auto cancelled = [&] { return options.cancel != nullptr && options.cancel->load(); };
  constexpr std::size_t kSteps = 5;
  const auto step = [&](std::size_t done) {
    if (cancelled()) throw CompileCancelled(std::string(kCancelled));
    if (options.progress) options.progress(done, kSteps);
  };
  step(0);

  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  FolderGuard made{SideFolder(dir, "part")};
  if (!fs::create_directory(made.path, ec)) Raise("Cannot create file %s", made.path.string());
  FolderGuard scratch{SideFolder(dir, "book")};
  fs::create_directory(scratch.path, ec);

  // The book as the reader reads it: compiled without compression and
  // without a runtime, then opened as the reader opens an eBook.
  const std::string book_file = (scratch.path / "book.bin").string();
  struct Restore {
    Project& project;
    TProjectSettings saved = project.settings;
    ~Restore() {
      project.settings.OutFile = saved.OutFile;
      project.settings.Compression = saved.Compression;
    }
  } restore{project};
  project.settings.OutFile = book_file;
  project.settings.Compression = PageCompression::kNone;
  CompileOptions compile;
  static const Bytes kNoRuntime(kEbookIconImageSize, 0);
  compile.runtime.image = kNoRuntime;
  compile.runtime.icon_offset = 0;
  compile.language_file = options.language_file;
  compile.theme_paths = options.theme_paths;
  compile.threads = options.threads;
  compile.cancel = options.cancel;
  CompileBook(project, compile);
  step(1);

  reader::Book book(book_file);
  reader::ReaderState state("");
  reader::SearchIndex index;
  reader::ReaderAppOptions app_options;
  app_options.contents_budget = static_cast<std::size_t>(-1);  // every group in one answer
  reader::ReaderApp app(book, state, index, app_options);
  FolderWriter out(made.path);
  const unsigned threads = options.threads == 0 ? UsableCores() : options.threads;

  // The pages and their files, and the settings archive's pictures.
  WebExportReport report;
  const auto copy_members = [&](reader::MemberStore& store, const std::string& folder, std::size_t* count,
                                std::string_view left_out = {}) {
    const std::vector<reader::Member>& members = store.Members();
    std::mutex count_mutex;
    ParallelFor(members.size(), threads, [&](std::size_t i) {
      const reader::Member& member = members[i];
      // The first member of a name is the one the reader serves.
      if (store.Find(member.name) != &member || (!left_out.empty() && member.name == left_out)) return;
      const auto path = MemberPath(member.name);
      if (!path) return;
      const Bytes content = store.ContentOnce(member);
      out.Write(folder + *path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
      if (count != nullptr) {
        std::lock_guard lock(count_mutex);
        ++*count;
      }
    });
  };
  copy_members(book.Pages(), "book/", &report.pages, kSettingsArchiveMember);
  copy_members(book.Settings(), "res/", nullptr);  // the pictures the book's answers name
  step(2);

  index.BuildFrom(book.Pages(), book.Codepage(), [&book](std::string_view page) { return book.CaptionOf(page); },
                  options.cancel);
  step(3);

  // The reader's interface: its page at the top, the rest under ui/.
  // The page takes its answers from the folder's files; opened from the
  // disk, where modules do not run, a plain script shows the contents.
  for (const reader::EmbeddedFile* file = reader::kEmbeddedUi; file->key != nullptr; ++file) {
    const std::string_view bytes(reinterpret_cast<const char*>(file->begin), file->Bytes().size());
    if (std::string_view(file->key) != "index.html") {
      out.Write("ui/" + std::string(file->key), bytes);
      continue;
    }
    std::string page(bytes);
    const std::string_view live = R"(<meta name="bookloom-backend" content="live">)";
    const auto at = page.find(live);
    if (at == std::string::npos) throw Error("The reader's page names no backend");
    page.replace(at, live.size(),
                 "<meta name=\"bookloom-backend\" content=\"static\">\n"
                 "<script src=\"data/contents.js\"></script>\n<script src=\"ui/file_view.js\"></script>");
    out.Write("index.html", page);
  }
  const auto& icon = project.pictures.icon && !project.pictures.icon->Empty() ? project.pictures.icon
                                                                               : BuiltinPictures().icon;
  if (icon && !icon->Empty()) {
    const Bytes& data = icon->Data();
    out.Write("favicon.ico", std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }

  // The reader's answers.
  const Json book_json = Answer(app, "/api/book");
  const Json contents = Answer(app, "/api/contents");
  out.Write("data/book.json", Dump(book_json) + "\n");
  out.Write("data/contents.json", Dump(contents) + "\n");
  out.Write("data/index.json", Dump(Answer(app, "/api/index")) + "\n");
  // "</" would end the script element early in a page that loads it inline.
  std::string script = "window.bookloomWebBook = " + Dump({{"book", book_json}, {"contents", contents}}) + ";\n";
  for (std::size_t at = script.find("</"); at != std::string::npos; at = script.find("</", at + 2)) script.replace(at, 2, "<\\/");
  out.Write("data/contents.js", script);
  // The skin's metrics, for the layout the page works out as the reader does.
  if (book_json.contains("skin") && !book_json["skin"].is_null())
    if (const auto skin = reader::LoadSkin(book.Settings())) out.Write("data/skin.json", SkinMetricsFile(*skin));
  if (book_json.contains("about") && book_json["about"].contains("closeUrl")) {
    const std::string close = book_json["about"]["closeUrl"].get<std::string>();
    out.Write(close, Body(app, "/" + close));
  }
  reader::StaticSearchWriter::Write(index, [&out](const std::string& relative, std::string bytes) { out.Write(relative, bytes); },
                                    threads);
  report.indexed_pages = index.DocumentCount();
  out.Write(std::string(kMarkerFile), Dump({{"format", 1}, {"generator", kGenerator}}) + "\n");
  step(4);

  // The new folder takes the output's name; an old one goes after that.
  fs::remove_all(scratch.path, ec);
  FolderGuard old;
  if (fs::exists(dir, ec)) {
    old.path = SideFolder(dir, "old");
    fs::rename(dir, old.path, ec);
    if (ec) Raise("Cannot create file %s", dir.string());
  }
  fs::rename(made.path, dir, ec);
  if (ec) {
    std::error_code back;
    if (!old.path.empty()) fs::rename(old.path, dir, back);
    if (!back) old.path.clear();
    Raise("Cannot create file %s", dir.string());
  }
  made.path.clear();
  step(5);
  report.output_dir = dir.string();
  report.files = out.Files();
  report.size = out.Size();
  return report;
}

}  // namespace bookloom
