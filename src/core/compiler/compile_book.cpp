#include "core/compiler/compile_book.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <atomic>
#include <thread>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/theme.h"
#include "core/appearance/toolbar_commands.h"
#include "core/compiler/reader_config.h"
#include "core/contents/tree_record.h"
#include "core/platform/paths.h"
#include "core/sources/file_helpers.h"
#include "core/sources/file_list.h"

namespace bookloom {

namespace {

// One file of the outer archive after "ebookInfo.dat": an about page or a
// page of the book.
struct PageJob {
  std::string path;  // full native path
  std::string name;  // member name
  TFileCompressionLevel level;
};

// A page made ready for appending.
struct PackedPage {
  bool present = false;  // the file existed and was read
  TPackedMember packed;
  Bytes content;  // kept only when the page is stored raw
  std::exception_ptr error;
};

// Reads and deflates pages on several threads while the caller appends them
// strictly in order. Pages are started in order and at most a ring's worth
// ahead of the one being appended; their bytes are bounded by the window
// (the page the caller waits for is always let through), so memory stays
// bounded whatever the size of the book.
class ParallelPacker {
 public:
  ParallelPacker(const std::vector<PageJob>& jobs, unsigned threads, std::size_t window_bytes)
      : jobs_(jobs), window_bytes_(window_bytes), ring_(std::max<std::size_t>(4, std::size_t{threads} * 4)) {
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
    workers_.reserve(count);
    try {
      for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~ParallelPacker() { Stop(); }
  ParallelPacker(const ParallelPacker&) = delete;
  ParallelPacker& operator=(const ParallelPacker&) = delete;

  // The page at index, which must be the one after the last taken; waits for
  // it. A failure in reading or deflating it is raised here.
  PackedPage Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    Slot& slot = ring_[index % ring_.size()];
    ready_.wait(lock, [&] { return slot.done; });
    PackedPage page = std::move(slot.page);
    slot.done = false;
    in_flight_bytes_ -= slot.reserved;
    slot.reserved = 0;
    taken_ = index + 1;
    const bool bytes_waiters = bytes_waiters_ > 0;
    lock.unlock();
    // One ring slot came free: one more page may start. A reader waiting for
    // memory may now hold the next page, or find room.
    slot_free_.notify_one();
    if (bytes_waiters) bytes_free_.notify_all();
    if (page.error) std::rethrow_exception(page.error);
    return page;
  }

 private:
  struct Slot {
    PackedPage page;
    std::size_t reserved = 0;
    bool done = false;
  };

  void Work() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        slot_free_.wait(lock, [&] { return stop_ || next_ >= jobs_.size() || next_ < taken_ + ring_.size(); });
        if (stop_ || next_ >= jobs_.size()) return;
        index = next_++;
      }
      Slot& slot = ring_[index % ring_.size()];
      PackedPage page;
      std::size_t reserved = 0;
      try {
        const PageJob& job = jobs_[index];
        if (FileExists(job.path)) {
          const std::int64_t size = FileSize64Of(job.path);
          reserved = size > 0 ? static_cast<std::size_t>(size) : 0;
          {
            std::unique_lock lock(mutex_);
            ++bytes_waiters_;
            bytes_free_.wait(lock, [&] {
              return stop_ || index == taken_ || in_flight_bytes_ + reserved <= window_bytes_;
            });
            --bytes_waiters_;
            if (stop_) return;
            in_flight_bytes_ += reserved;
          }
          page.content = ReadFileBytes(job.path);
          page.present = true;
          page.packed = TLumZip::PackMember(page.content, job.level);
          if (!page.packed.stored_raw) Bytes().swap(page.content);
        }
      } catch (...) {
        page.error = std::current_exception();
      }
      bool wake_bytes_waiters = false;
      {
        std::lock_guard lock(mutex_);
        // Count what is kept now rather than what was read.
        const std::size_t kept = page.packed.stored_raw ? page.content.size() : page.packed.block.size();
        const std::size_t now = std::min(kept, reserved);
        wake_bytes_waiters = now < reserved && bytes_waiters_ > 0;
        in_flight_bytes_ -= reserved - now;
        slot.page = std::move(page);
        slot.reserved = now;
        slot.done = true;
      }
      ready_.notify_one();  // only the appending thread waits for pages
      if (wake_bytes_waiters) bytes_free_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    slot_free_.notify_all();
    bytes_free_.notify_all();
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  const std::vector<PageJob>& jobs_;
  const std::size_t window_bytes_;
  std::vector<Slot> ring_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a page is done
  std::condition_variable slot_free_;   // a page was taken: its ring slot is free
  std::condition_variable bytes_free_;  // a page was taken or shrank
  std::size_t bytes_waiters_ = 0;       // readers waiting in bytes_free_
  std::size_t next_ = 0;           // the next page to start
  std::size_t taken_ = 0;          // pages handed to the caller
  std::size_t in_flight_bytes_ = 0;
  bool stop_ = false;
};

// Reports progress as the compile page's bar shows it, and ends the
// compile at the next step once the cancel flag is set.
class Progress {
 public:
  Progress(const CompileOptions& options, int maximum)
      : report_(options.progress), cancel_(options.cancel), maximum_(maximum) {}
  void Set(int position) {
    if (cancel_ != nullptr && cancel_->load()) throw CompileCancelled(std::string(msg::kCompileCancelled));
    position_ = position;
    if (report_) report_(position_, maximum_);
  }
  void Step() { Set(position_ + 1); }
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }

 private:
  const std::function<void(int, int)>& report_;
  const std::atomic<bool>* cancel_;
  int maximum_;
  int position_ = 0;
};

void AddBytes(TLumZip& zip, MemoryStream& work, const Bytes& bytes, std::string_view name) {
  work.Clear();
  if (!bytes.empty()) work.WriteBuffer(bytes.data(), bytes.size());
  zip.AddStream(work, name);
}

void AddFile(TLumZip& zip, MemoryStream& work, const std::string& path, std::string_view name) {
  work.Clear();
  work.LoadFromFile(path);
  zip.AddStream(work, name);
}

// A picture as a bitmap file: bitmaps as they are, anything else converted.
Bytes BitmapFileOf(const Picture& picture) {
  if (picture.Kind() == PictureKind::kBitmap) return picture.Data();
  return Picture::FromImage(picture.Decode()).Data();
}

// The project's picture of a place, or the tool's own one when the slot is
// empty: the reader always gets a logo and sixteen button pictures.
const Picture& PictureOr(const std::optional<Picture>& picture, const std::optional<Picture>& builtin,
                         std::string_view what) {
  if (picture && !picture->Empty()) return *picture;
  if (builtin && !builtin->Empty()) return *builtin;
  throw Error("The project has no " + std::string(what) + " picture");
}

// A file of a skin folder, found without regard to letter case; the path as
// written when there is none, so that reading it reports that path.
std::string SkinFile(const std::string& folder, std::string_view name) {
  const auto found = FindInFolder(folder, name);
  return found ? *found : JoinPath(folder, name);
}

// The runtime image with the project's icon image over its own; without an
// icon (of the project or the tool) the runtime keeps its own.
Bytes RuntimeWithIcon(const ReaderRuntime& runtime, const std::optional<Picture>& project_icon) {
  Bytes image = runtime.image;
  const std::optional<Picture>& icon =
      project_icon && !project_icon->Empty() ? project_icon : BuiltinPictures().icon;
  if (!icon || icon->Empty()) return image;
  const Bytes& file = icon->Data();
  // The icon is a one-image icon file: the image follows its 6-byte header
  // and one 16-byte entry. Anything larger than the runtime's icon slot
  // would overwrite the runtime itself.
  if (file.size() <= kOneImageIconDataOffset) Raise(msg::kIconNotValid);
  const std::size_t length = file.size() - kOneImageIconDataOffset;
  if (length > kEbookIconImageSize || runtime.icon_offset > image.size() ||
      length > image.size() - runtime.icon_offset) {
    Raise(msg::kIconMustBe32x32);
  }
  std::memcpy(image.data() + runtime.icon_offset, file.data() + kOneImageIconDataOffset, length);
  return image;
}

// The settings archive "ebookInfo.dat", built in memory.
void BuildSettingsArchive(Project& project, const CompileOptions& options, const std::string& logo_name,
                          const std::optional<std::string>& skin_folder, MemoryStream& work,
                          MemoryStream& settings_stream) {
  const TProjectSettings& s = project.settings;
  const ProjectPictures& pictures = project.pictures;
  const ProjectPictures& builtin = BuiltinPictures();
  TLumZip zip;
  zip.SetArchiveStream(&settings_stream);
  zip.OpenArchive();
  zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);

  work.Clear();
  SaveTree(project.contents, work);
  zip.AddStream(work, kTreeRecordMember);

  AddBytes(zip, work, PictureOr(pictures.logo, builtin.logo, "logo").Data(), logo_name);

  // The reader draws a skin only when its files are packed.
  TProjectSettings config_settings = s;
  if (!skin_folder) config_settings.SkinIndex = -1;
  WriteReaderConfig(config_settings, logo_name, work);
  zip.AddStream(work, kReaderConfigMember);

  WriteReaderLanguage(options.language_file, work);
  zip.AddStream(work, kReaderLanguageMember);

  if (s.Labels[kShowSplash] && FileExists(s.SplashName)) AddFile(zip, work, s.SplashName, FileNamePart(s.SplashName));
  if (s.AboutKind == AboutDialogKind::kImageDialog && !s.UseSplashImage && FileExists(s.AboutImage))
    AddFile(zip, work, s.AboutImage, std::string(kAboutImagePrefix) + FileNamePart(s.AboutImage));

  if (s.Labels[kBackgroundVisible])
    AddBytes(zip, work,
             BitmapFileOf(PictureOr(pictures.toolbar_background, builtin.toolbar_background, "toolbar background")),
             kToolbarBackgroundMember);

  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i)
    AddBytes(zip, work,
             BitmapFileOf(PictureOr(pictures.glyphs[i], builtin.glyphs[i], kToolbarCommands[i].packed_name)),
             kToolbarCommands[i].packed_name);

  if (skin_folder) {
    const std::string& folder = *skin_folder;
    for (std::string_view bitmap : kSkinBitmaps)
      AddFile(zip, work, SkinFile(folder, bitmap), SkinMember(bitmap));
    // The theme file is named after its folder.
    AddFile(zip, work, SkinFile(folder, ThemeFolderName(folder) + ".ini"), SkinMember(kSkinIni));
  }

  zip.FlushArchive();
  zip.CloseArchive();
}

std::vector<PageJob> PageJobs(const Project& project, TFileCompressionLevel page_level) {
  const TProjectSettings& s = project.settings;
  std::vector<PageJob> jobs;
  if (s.AboutKind == AboutDialogKind::kHtmlDialog) {
    for (const FileEntry& row : project.about_files)
      jobs.push_back({FullPath(s.AboutPath, row), std::string(kAboutPagesPrefix) + row.RelativePath(),
                      TFileCompressionLevel::fcMaximum});
  }
  for (const FileEntry& row : project.source_files)
    jobs.push_back({FullPath(s.FilePath, row), row.RelativePath(), page_level});
  return jobs;
}

// Lets the eBook run wherever it may be read.
void MakeExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::perms perms = fs::status(path, ec).permissions();
  if (ec) return;
  fs::perms exec = fs::perms::none;
  if ((perms & fs::perms::owner_read) != fs::perms::none) exec |= fs::perms::owner_exec;
  if ((perms & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((perms & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  fs::permissions(path, exec, fs::perm_options::add, ec);
}

// Refuses a book that cannot stay within the runtime's limit: the runtime,
// every page stored as it is, their records and the trailer. Deflated pages
// count nothing here, since how small they get is known only once they are.
void CheckBookFits(const ReaderRuntime& runtime, const std::vector<PageJob>& jobs, const std::string& output_path) {
  if (runtime.max_book_size == 0) return;
  std::uint64_t least = runtime.image.size() + kArchiveTrailerSize;
  for (const PageJob& job : jobs) {
    if (job.level != TFileCompressionLevel::fcNone || !FileExists(job.path)) continue;
    least += static_cast<std::uint64_t>(std::max<std::int64_t>(0, FileSize64Of(job.path))) + kArchiveEntrySize;
  }
  if (least > runtime.max_book_size) Raise(msg::kBookTooLarge, output_path);
}

}  // namespace

std::string LogoFileName(const Picture& logo) { return "logo" + std::string(logo.Extension()); }

TFileCompressionLevel PageCompressionLevel(PageCompression compression) {
  switch (compression) {
    case PageCompression::kNone: return TFileCompressionLevel::fcNone;
    case PageCompression::kFast: return TFileCompressionLevel::fcFastest;
    case PageCompression::kGood: return TFileCompressionLevel::fcDefault;
    case PageCompression::kBest: return TFileCompressionLevel::fcMaximum;
  }
  return TFileCompressionLevel::fcMaximum;
}

CompileResult CompileBook(Project& project, const CompileOptions& options) {
  const TProjectSettings& s = project.settings;
  const std::string output_path = s.OutFile;
  if (output_path.empty()) throw NoOutputFile(options.cannot_create_output_text);

  const bool html_about = s.AboutKind == AboutDialogKind::kHtmlDialog;
  Progress progress(options, static_cast<int>(project.source_files.size() + project.about_files.size() + 4));
  progress.Set(0);
  const TFileCompressionLevel page_level = PageCompressionLevel(s.Compression);
  const std::vector<PageJob> jobs = PageJobs(project, page_level);
  CheckBookFits(options.runtime, jobs, output_path);

  AtomicFile output(output_path);
  MemoryStream work;
  MemoryStream settings_stream;

  TLumZip book;
  book.SetArchiveStream(&output.stream());
  book.OpenArchive();
  book.SetCompressionLevel(TFileCompressionLevel::fcNone);

  const Bytes runtime = RuntimeWithIcon(options.runtime, project.pictures.icon);
  output.stream().WriteBuffer(runtime.data(), runtime.size());
  progress.Step();

  const std::string logo_name = LogoFileName(PictureOr(project.pictures.logo, BuiltinPictures().logo, "logo"));
  std::optional<std::string> skin_folder;
  if (s.EnableSkin && s.SkinIndex >= 0 && static_cast<std::size_t>(s.SkinIndex) < options.theme_paths.size())
    skin_folder = WithTrailingSeparator(options.theme_paths[static_cast<std::size_t>(s.SkinIndex)]);
  BuildSettingsArchive(project, options, logo_name, skin_folder, work, settings_stream);
  book.AddStream(settings_stream, kSettingsArchiveMember);
  progress.Step();

  const std::size_t about_count = html_about ? project.about_files.size() : 0;
  if (html_about) book.SetCompressionLevel(TFileCompressionLevel::fcMaximum);

  const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  if (threads <= 1 || jobs.size() <= 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (i == about_count) book.SetCompressionLevel(page_level);
      if (FileExists(jobs[i].path)) AddFile(book, work, jobs[i].path, jobs[i].name);
      progress.Step();
    }
  } else {
    ParallelPacker packer(jobs, threads, options.window_bytes);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (i == about_count) book.SetCompressionLevel(page_level);
      PackedPage page = packer.Take(i);
      if (page.present) {
        MemoryStream content(std::move(page.content));
        book.AppendMember(page.packed, content, jobs[i].name);
      }
      progress.Step();
    }
  }
  // The registry is deflated at the pages' level, also when there are none.
  book.SetCompressionLevel(page_level);
  book.FlushArchive();
  book.CloseArchive();
  if (options.runtime.max_book_size != 0 && output.stream().Size() > options.runtime.max_book_size)
    Raise(msg::kBookTooLarge, output_path);
  output.Commit();
  MakeExecutable(output_path);

  CompileResult result;
  result.output_path = output_path;
  result.run_text = FormatMessage(options.run_text, output_path);
  result.logo_file_name = logo_name;
  result.progress_maximum = progress.Maximum();
  result.progress_final = progress.Position();
  progress.Set(0);
  return result;
}

}  // namespace bookloom
