// "bookloom inspect" and "bookloom extract": archives read the way the reader
// reads them, from the trailer at the end of the file.
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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
// and a summary line. Returns the number of members that failed.
int ListMembers(TLumZip& zip, Stream& stream, std::string_view what, Io& io) {
  const int count = zip.GetFileCount();
  io.out << Row("index", "size", "stored", "kind", "level", "crc", "check") << "name\n";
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
    io.out << Row(std::to_string(i), std::to_string(entry.size), std::to_string(entry.stored_size),
                  entry.stored_raw ? "raw" : "deflated", LevelName(entry.level), Hex32(entry.crc),
                  problem.empty() ? "OK" : "FAILED")
           << Printable(entry.name) << "\n";
    if (!problem.empty()) io.out << "      error: " << problem << "\n";
  }
  std::uint64_t prefix = zip.Trailer().registry_offset;
  if (count > 0) {
    TArchiveEntry first;
    zip.GetFileInfo(0, first);
    prefix = first.data_offset;
  }
  const std::uint64_t size = stream.Size();
  io.out << count << (count == 1 ? " member" : " members") << " in " << what << "; prefix " << prefix
         << " bytes (first data offset); archive " << size - prefix << " bytes; file " << size << " bytes";
  if (failed > 0) io.out << "; " << failed << " failed";
  io.out << "\n";
  return failed;
}

}  // namespace

int InspectCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("inspect"), args);
  if (options.positional.size() != 1) throw UsageError("inspect needs one FILE");
  const std::string& path = options.positional[0];

  FileStream file(path, FileStream::Mode::kOpenRead);
  TLumZip zip;
  ArchiveProgress progress(io, zip);
  zip.SetArchiveStream(&file);
  zip.OpenArchive();

  const auto nested = options.Get("--nested");
  if (!nested) return ListMembers(zip, file, path, io) == 0 ? 0 : 1;

  const int index = zip.IndexOfName(MemberName(*nested));
  if (index < 0) {
    io.err << "bookloom inspect: " << path << " has no member named " << *nested << "\n";
    return 1;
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
  return ListMembers(inner, member, *nested, io) == 0 ? 0 : 1;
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
  zip.OpenArchive();
  const int index = zip.IndexOfName(MemberName(name));
  if (index < 0) {
    io.err << "bookloom extract: " << path << " has no member named " << name << "\n";
    return 1;
  }
  if (output) {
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
