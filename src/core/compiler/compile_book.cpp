#include "core/compiler/compile_book.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/theme.h"
#include "core/compiler/append_buffer.h"
#include "core/compiler/compile_progress.h"
#include "core/compiler/parallel_packer.h"
#include "core/compiler/settings_archive.h"
#include "core/platform/fs_path.h"
#include "core/platform/output_path.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/book_files.h"
#include "core/shell/folder_project.h"
#include "core/sources/file_helpers.h"
#include "core/sources/file_list.h"

namespace bookloom {

namespace {

// Writes the runtime with the book's icon in its icon slot, straight from
// the runtime's image, which its owner keeps for the compile: it is
// megabytes, and a patched copy would be one more.
void WriteRuntimeWithIcon(AppendBuffer& out, const ReaderRuntime& runtime,
                          const std::optional<Picture>& project_icon) {
  const std::span<const std::uint8_t> image = runtime.image;
  const std::optional<Picture>& icon =
      project_icon && !project_icon->Empty() ? project_icon : BuiltinPictures().icon;
  if (!icon || icon->Empty()) {
    out.AppendKept(image);
    return;
  }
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
  out.AppendKept(image.first(runtime.icon_offset));
  out.WriteBuffer(file.data() + kOneImageIconDataOffset, length);
  out.AppendKept(image.subspan(runtime.icon_offset + length));
}

std::vector<PageJob> PageJobs(const Project& project, TFileCompressionLevel page_level) {
  const TProjectSettings& s = project.settings;
  std::vector<PageJob> jobs;
  jobs.reserve(project.source_files.size() +
               (s.AboutKind == AboutDialogKind::kHtmlDialog ? project.about_files.size() : 0));
  if (s.AboutKind == AboutDialogKind::kHtmlDialog) {
    for (const FileEntry& row : project.about_files)
      jobs.push_back({&s.AboutPath, &row, TFileCompressionLevel::fcMaximum, true});
  }
  for (const FileEntry& row : project.source_files) jobs.push_back({&s.FilePath, &row, page_level, false});
  return jobs;
}

// Lets the eBook run wherever it may be read.
void MakeExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::perms perms = fs::status(FsPath(path), ec).permissions();
  if (ec) return;
  fs::perms exec = fs::perms::none;
  if ((perms & fs::perms::owner_read) != fs::perms::none) exec |= fs::perms::owner_exec;
  if ((perms & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((perms & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  fs::permissions(FsPath(path), exec, fs::perm_options::add, ec);
}

// Refuses a book that cannot stay within the runtime's limit: the runtime,
// every page stored as it is, their records and the trailer. Deflated pages
// count nothing here, since how small they get is known only once they are.
void CheckBookFits(const ReaderRuntime& runtime, const std::vector<PageJob>& jobs, const std::string& output_path) {
  if (runtime.max_book_size == 0) return;
  std::uint64_t least = runtime.image.size() + kArchiveTrailerSize;
  for (const PageJob& job : jobs) {
    if (job.level != TFileCompressionLevel::fcNone) continue;
    const std::string path = job.Path();
    if (!FileExists(path)) continue;
    least += static_cast<std::uint64_t>(std::max<std::int64_t>(0, FileSize64Of(path))) + kArchiveEntrySize;
  }
  if (least > runtime.max_book_size) Raise(msg::kBookTooLarge, output_path);
}

// Refuses a book in which a file could not be found again: the archive
// keeps names of at most 255 bytes, so a name that is cut would be lost, and
// the settings archive's name is the book's own. Names that differ only in
// letter case are both kept (manuals hold FAQ.html beside faq.html, Index.html
// beside index.html): the reader finds each by its own name first. The same
// file listed twice stays allowed (the reader finds its first copy).
void RefuseLostNames(const std::vector<PageJob>& jobs) {
  std::unordered_map<std::string, const PageJob*> first_by_key;
  first_by_key.reserve(jobs.size() + 1);
  first_by_key.emplace(UpperName(kSettingsArchiveMember), nullptr);
  for (const PageJob& job : jobs) {
    const std::string name = job.Name();
    if (name.size() > kMaxMemberNameLength)
      throw Error("The file " + job.Path() + " cannot be packed: its name in the book, " + name + ", has " +
                  std::to_string(name.size()) + " bytes, and an eBook keeps names of at most " +
                  std::to_string(kMaxMemberNameLength) + "; shorten it");
    const auto [it, added] = first_by_key.emplace(UpperName(name), &job);
    if (added) continue;
    const PageJob* first = it->second;
    if (first == nullptr)
      throw Error("The file " + job.Path() + " cannot be packed: an eBook keeps its settings under the name " +
                  std::string(kSettingsArchiveMember) + "; rename it");
  }
}

// Refuses an output that would replace a file the compile reads.
void RefuseOutputOntoInputs(const Project& project, const CompileOptions& options,
                            const std::optional<std::string>& skin_folder, const std::string& output_path) {
  std::vector<std::string> inputs = ProjectInputFiles(project);
  inputs.insert(inputs.end(), options.input_files.begin(), options.input_files.end());
  inputs.push_back(options.language_file);
  if (skin_folder) {
    for (std::string_view bitmap : kSkinBitmaps) inputs.push_back(SkinFile(*skin_folder, bitmap));
    inputs.push_back(SkinFile(*skin_folder, ThemeFolderName(*skin_folder) + ".ini"));
  }
  RefuseOutputsOntoInputs({output_path}, inputs);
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

  CompileProgress progress(options, static_cast<int>(project.source_files.size() + project.about_files.size() + 4));
  progress.Set(0);
  const TFileCompressionLevel page_level = PageCompressionLevel(s.Compression);
  // A project whose folders are gone would otherwise give a book without
  // its pages, reported as made.
  if (!project.source_files.empty() && !DirectoryExists(s.FilePath)) Raise(kSourceFolderMissing, s.FilePath);
  if (s.AboutKind == AboutDialogKind::kHtmlDialog && !project.about_files.empty() && !DirectoryExists(s.AboutPath))
    Raise(kAboutFolderMissing, s.AboutPath);
  const std::vector<PageJob> jobs = PageJobs(project, page_level);
  RefuseLostNames(jobs);
  CheckBookFits(options.runtime, jobs, output_path);

  std::optional<std::string> skin_folder;
  if (s.EnableSkin && s.SkinIndex >= 0 && static_cast<std::size_t>(s.SkinIndex) < options.theme_paths.size())
    skin_folder = WithTrailingSeparator(options.theme_paths[static_cast<std::size_t>(s.SkinIndex)]);
  RefuseOutputOntoInputs(project, options, skin_folder, output_path);

  // The runtime, the largest part of a small book, goes first: the disk
  // writes it back while the rest is made, and the sync at the end finds
  // less to wait for.
  AtomicFile output(output_path);
  TLumZip book;
  AppendBuffer archive(output.stream());
  book.SetArchiveStream(&archive);
  book.OpenArchive();
  book.ReserveMembers(jobs.size() + 1);
  book.SetCompressionLevel(TFileCompressionLevel::fcNone);
  WriteRuntimeWithIcon(archive, options.runtime, project.pictures.icon);
  progress.Step();

  // The pages are packed from here on, while the settings archive is made
  // and written ahead of them.
  const unsigned threads = options.threads != 0 ? options.threads : UsableCores();
  book.SetThreads(threads);
  // At the highest level deflating outweighs appending, and every core
  // deflates; at the lower ones the appending thread is the busier and keeps
  // a core of its own.
  const std::size_t window =
      options.window_bytes != 0 ? options.window_bytes : std::max(kLeastWindowBytes, threads * kWindowBytesPerThread);
  ParallelPacker packer(jobs, threads, window, page_level != TFileCompressionLevel::fcMaximum);

  const std::string logo_name = LogoFileName(PictureOr(project.pictures.logo, BuiltinPictures().logo, "logo"));
  {
    // The settings archive is made in memory, which goes once it is
    // appended: for a large book the contents record is megabytes.
    MemoryStream work;
    MemoryStream settings_stream;
    BuildSettingsArchive(project, options, logo_name, skin_folder, threads, work, settings_stream);
    book.AddStream(settings_stream, kSettingsArchiveMember);
  }
  progress.Step();

  // Each page was packed at its own level (the about pages at the highest).
  for (std::size_t i = 0; i < jobs.size();) {
    const std::size_t pages = packer.AppendNext(book);
    for (std::size_t k = 0; k < pages; ++k) progress.Step();
    i += pages;
  }
  // The registry is deflated at the pages' level, also when there are none.
  book.SetCompressionLevel(page_level);
  // The disk takes the finished book while the archive reads it back.
  book.OnWritten = [&](TLumZip&) {
    archive.Flush();
    output.StartSync();
  };
  book.FlushArchive();
  std::vector<std::string> member_names = book.CloseArchiveKeepingNames();
  archive.Flush();
  if (options.runtime.max_book_size != 0 && archive.Size() > options.runtime.max_book_size)
    Raise(msg::kBookTooLarge, output_path);
  output.Commit();
  MakeExecutable(output_path);

  CompileResult result;
  result.output_path = output_path;
  result.run_text = FormatMessage(options.run_text, output_path);
  result.logo_file_name = logo_name;
  result.progress_maximum = progress.Maximum();
  result.progress_final = progress.Position();
  result.member_names = std::move(member_names);
  progress.Set(0);
  return result;
}

}  // namespace bookloom
