// "bookloom inspect" and "bookloom extract": archives read the way the reader
// reads them, from the trailer at the end of the file.
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/archive/lum_zip.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"

namespace bookloom::cli {

namespace {

// Takes whatever is written and keeps only its length: extracting a member
// into it verifies the member without holding it in memory.
class DiscardStream final : public Stream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    position_ += count;
    if (position_ > size_) size_ = position_;
    return count;
  }
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override { position_ = position; }
  void SetSize(std::uint64_t size) override {
    size_ = size;
    if (position_ > size_) position_ = size_;
  }

 private:
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

// Record text made safe to show on a terminal: control characters (C0, DEL
// and C1), which a hostile member name could use to move the cursor, clear
// the screen or retitle the window, are written as \xNN.
std::string Printable(std::string_view record_text) {
  const std::string utf8 = RecordToUtf8(record_text);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    const bool c1 = code == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    if (c1) code = static_cast<unsigned char>(utf8[++i]);
    if (c1 || code < 0x20 || code == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      out += escaped;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// Draws the archive's progress reports on one line of standard error.
class ArchiveProgress {
 public:
  ArchiveProgress(Io& io, TLumZip& zip) : io_(io) {
    if (!io_.progress) return;
    zip.OnProgress = [this](std::string_view message, int percentage) { Draw(message, percentage); };
  }
  ~ArchiveProgress() { Erase(); }
  ArchiveProgress(const ArchiveProgress&) = delete;
  ArchiveProgress& operator=(const ArchiveProgress&) = delete;

 private:
  void Draw(std::string_view message, int percentage) {
    if (message == "Clear") {
      Erase();
      return;
    }
    if (drawn_ && message == last_message_ && percentage == last_percentage_) return;
    io_.err << "\r\x1b[2K" << Printable(message) << " " << percentage << "%" << std::flush;
    last_message_ = message;
    last_percentage_ = percentage;
    drawn_ = true;
  }
  void Erase() {
    if (drawn_) io_.err << "\r\x1b[2K" << std::flush;
    drawn_ = false;
  }

  Io& io_;
  std::string last_message_;
  int last_percentage_ = -1;
  bool drawn_ = false;
};

// A member name as typed: UTF-8, with "/" or "\" between folders.
std::string MemberName(std::string_view typed) { return Utf8ToRecord(NativeToStored(typed)); }

std::string LevelName(std::uint8_t ordinal) {
  static const char* const kNames[] = {"fcNone", "fcFastest", "fcDefault", "fcMaximum"};
  return ordinal < std::size(kNames) ? kNames[ordinal] : std::to_string(ordinal);
}

// One row of the member table; the name comes last, as it has no fixed width.
std::string Row(std::string_view index, std::string_view size, std::string_view stored, std::string_view kind,
                std::string_view level, std::string_view crc, std::string_view check) {
  std::ostringstream row;
  row << std::right << std::setw(5) << index << ' ' << std::setw(12) << size << ' ' << std::setw(12) << stored
      << std::left << "  " << std::setw(8) << kind << "  " << std::setw(9) << level << "  " << std::setw(8) << crc
      << "  " << std::setw(6) << check << "  ";
  return row.str();
}

std::string Hex32(std::uint32_t value) {
  std::ostringstream text;
  text << std::uppercase << std::hex << std::setfill('0') << std::setw(8) << value;
  return text.str();
}

// Prints every member of an open archive, each verified by extracting it,
// and a summary line; under --quiet only the members that failed, on
// standard error; with json one object instead. Returns the number of
// members that failed.
int ListMembers(TLumZip& zip, Stream& stream, std::string_view what, bool json, Io& io) {
  const int count = zip.GetFileCount();
  const bool table = !json && !io.Quiet();
  if (table) io.out << Row("index", "size", "stored", "kind", "level", "crc", "check") << "name\n";
  nlohmann::json members = nlohmann::json::array();
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    TArchiveEntry entry;
    zip.GetFileInfo(i, entry);
    std::string problem;
    try {
      DiscardStream sink;
      zip.ExtractStream(sink, i);
    } catch (const Error& e) {
      problem = e.what();
      ++failed;
    }
    if (json) {
      nlohmann::json member = {{"index", i},
                               {"name", RecordToUtf8(entry.name)},
                               {"size", entry.size},
                               {"stored_size", entry.stored_size},
                               {"deflated", !entry.stored_raw},
                               {"level", LevelName(entry.level)},
                               {"crc", Hex32(entry.crc)},
                               {"ok", problem.empty()}};
      if (!problem.empty()) member["error"] = problem;
      members.push_back(std::move(member));
    } else if (table) {
      io.out << Row(std::to_string(i), std::to_string(entry.size), std::to_string(entry.stored_size),
                    entry.stored_raw ? "raw" : "deflated", LevelName(entry.level), Hex32(entry.crc),
                    problem.empty() ? "OK" : "FAILED")
             << Printable(entry.name) << "\n";
      if (!problem.empty()) io.out << "      error: " << problem << "\n";
    } else if (!problem.empty()) {
      io.err << what << ": member " << i << " " << Printable(entry.name) << " FAILED: " << problem << "\n";
    }
  }
  std::uint64_t prefix = zip.Trailer().registry_offset;
  if (count > 0) {
    TArchiveEntry first;
    zip.GetFileInfo(0, first);
    prefix = first.data_offset;
  }
  const std::uint64_t size = stream.Size();
  if (json) {
    const nlohmann::json document = {{"file", std::string(what)},         {"members", std::move(members)},
                                     {"failed", failed},                  {"prefix_bytes", prefix},
                                     {"archive_bytes", size - prefix},    {"file_bytes", size}};
    io.out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else if (table) {
    io.out << count << (count == 1 ? " member" : " members") << " in " << what << "; prefix " << prefix
           << " bytes (first data offset); archive " << size - prefix << " bytes; file " << size << " bytes";
    if (failed > 0) io.out << "; " << failed << " failed";
    io.out << "\n";
  }
  return failed;
}

// Opens the archive at the end of file; a file that holds none says so and
// what the command takes.
void OpenArchiveOf(TLumZip& zip, const std::string& path) {
  try {
    zip.OpenArchive();
  } catch (const Error& e) {
    if (e.pattern() != msg::kUnableToReadStream && e.pattern() != msg::kFileIsCorrupt) throw;
    throw Error(path + " is not a Bookloom archive (" + e.what() +
                "): give an eBook made by bookloom or a project file (.ebj)");
  }
}

}  // namespace

int InspectCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("inspect"), args);
  if (options.positional.size() != 1) throw UsageError("inspect needs one FILE");
  const std::string& path = options.positional[0];

  const bool json = options.Has("--json");
  FileStream file(path, FileStream::Mode::kOpenRead);
  TLumZip zip;
  ArchiveProgress progress(io, zip);
  zip.SetArchiveStream(&file);
  OpenArchiveOf(zip, path);

  const auto nested = options.Get("--nested");
  if (!nested) return ListMembers(zip, file, path, json, io) == 0 ? kExitSuccess : kExitFailure;

  const int index = zip.IndexOfName(MemberName(*nested));
  if (index < 0) {
    io.err << "bookloom inspect: " << path << " has no member named " << *nested
           << " ('bookloom inspect " << path << "' lists them)\n";
    return kExitFailure;
  }
  MemoryStream member;
  zip.ExtractStream(member, index);
  TLumZip inner;
  ArchiveProgress inner_progress(io, inner);
  inner.SetArchiveStream(&member);
  try {
    inner.OpenArchive();
  } catch (const Error& e) {
    throw Error(*nested + " is not an archive: " + e.what());
  }
  return ListMembers(inner, member, *nested, json, io) == 0 ? kExitSuccess : kExitFailure;
}

int ExtractCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("extract"), args);
  if (options.positional.size() != 2) throw UsageError("extract needs FILE and MEMBER");
  const std::string& path = options.positional[0];
  const std::string& name = options.positional[1];
  const auto output = options.Get("-o");
  if (output && output->empty()) throw UsageError("-o needs a PATH");

  FileStream file(path, FileStream::Mode::kOpenRead);
  TLumZip zip;
  ArchiveProgress progress(io, zip);
  zip.SetArchiveStream(&file);
  OpenArchiveOf(zip, path);
  const int index = zip.IndexOfName(MemberName(name));
  if (index < 0) {
    io.err << "bookloom extract: " << path << " has no member named " << name
           << " ('bookloom inspect " << path << "' lists them)\n";
    return kExitFailure;
  }
  if (output && *output != "-") {
    // Written beside the target and renamed over it only once the member
    // passed its checks.
    RefuseOutputsOntoInputs({*output}, {path});
    AtomicFile target(*output);
    zip.ExtractStream(target.stream(), index);
    target.Commit();
  } else {
    // Held until it passed its checks, so a damaged member prints nothing.
    MemoryStream member;
    zip.ExtractStream(member, index);
    io.out.write(reinterpret_cast<const char*>(member.Data().data()), static_cast<std::streamsize>(member.Size()));
    io.out.flush();
  }
  return 0;
}

}  // namespace bookloom::cli
