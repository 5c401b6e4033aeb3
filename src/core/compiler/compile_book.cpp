#include "core/compiler/compile_book.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/theme.h"
#include "core/appearance/toolbar_commands.h"
#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/compiler/reader_config.h"
#include "core/contents/tree_record.h"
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

// One file of the outer archive after "ebookInfo.dat": an about page or a
// page of the book.
struct PageJob {
  std::string path;  // full native path
  std::string name;  // member name
  TFileCompressionLevel level;
};

// How a page is packed: read whole and deflated by one thread, deflated in
// pieces by many (the pieces are the units of work), or copied raw straight
// into the archive by the appending thread.
enum class PageKind { kMissing, kWhole, kPieced, kRawCopy };

// Consecutive small pages are packed as one unit, up to these bounds: a
// unit costs the appending thread a hand-over, which would otherwise be paid
// for every page of a book of many small ones. The runs depend only on the
// pages' sizes, never on the number of threads.
constexpr std::uint64_t kRunBytes = std::uint64_t{128} << 10;
constexpr std::size_t kRunPages = 64;

// One unit of work: a run of whole pages, or one piece of a pieced page.
struct Unit {
  std::size_t job = 0;
  PageKind kind = PageKind::kMissing;
  std::uint64_t size = 0;     // the page's size (a run's total) when the unit was planned
  std::uint64_t piece = 0;    // index of the piece of a pieced page
  std::uint64_t pieces = 1;   // pieces of the page
  std::size_t pages = 1;      // pages of a run, from job on
};

// A unit done.
struct PackedUnit {
  Unit unit;
  // A run: per page its description (block unused) and the length of its
  // stored bytes, which follow one another in stored.
  std::vector<TPackedMember> members;
  std::vector<std::size_t> stored_sizes;
  Bytes stored;
  DeflatedPiece piece;  // one piece of a pieced page
  std::exception_ptr error;
};

// Bytes a unit may hold at its largest: a run's content and zlib streams,
// or a piece with its dictionary and its deflated data.
std::size_t UnitBytes(const Unit& unit) {
  switch (unit.kind) {
    case PageKind::kWhole: return static_cast<std::size_t>(unit.size) * 2 + 1024 * unit.pages;
    case PageKind::kPieced: return kDeflateDictionarySize + 2 * kDeflatePieceSize + 1024;
    case PageKind::kMissing:
    case PageKind::kRawCopy: break;
  }
  return 0;
}

// Bytes a done unit keeps until it is appended.
std::size_t KeptBytes(const PackedUnit& done) { return done.stored.size() + done.piece.data.size(); }

// Plans how a page is packed from its size at the time.
Unit PlanPage(std::size_t index, const PageJob& job) {
  Unit unit;
  unit.job = index;
  struct stat st {};
  if (::stat(job.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return unit;
  unit.size = static_cast<std::uint64_t>(st.st_size);
  if (unit.size <= kPiecedDeflateThreshold) {
    unit.kind = PageKind::kWhole;
  } else if (job.level == TFileCompressionLevel::fcNone) {
    unit.kind = PageKind::kRawCopy;
  } else {
    unit.kind = PageKind::kPieced;
    unit.pieces = DeflatePieceCount(unit.size);
  }
  return unit;
}

// Every page planned, on all cores (each costs a look at the file system),
// and consecutive whole pages joined into runs.
std::vector<Unit> PlanPages(const std::vector<PageJob>& jobs, unsigned threads) {
  std::vector<Unit> plans(jobs.size());
  ParallelFor(jobs.size(), threads, [&](std::size_t i) { plans[i] = PlanPage(i, jobs[i]); });
  std::vector<Unit> runs;
  for (const Unit& plan : plans) {
    Unit* last = runs.empty() ? nullptr : &runs.back();
    if (plan.kind == PageKind::kWhole && last != nullptr && last->kind == PageKind::kWhole &&
        last->pages < kRunPages && last->size + plan.size <= kRunBytes) {
      last->size += plan.size;
      ++last->pages;
    } else {
      runs.push_back(plan);
    }
  }
  return runs;
}

std::string ChangedWhileRead(const PageJob& job) {
  return FormatMessage(msg::kUnableToAddMember, job.name) + ": its content changed while it was read";
}

// Does the work of one unit.
PackedUnit PackUnit(const Unit& unit, const std::vector<PageJob>& jobs) {
  PackedUnit done;
  done.unit = unit;
  const PageJob& job = jobs[unit.job];
  try {
    // Pages are read into the thread's own buffer, kept from page to page;
    // only what is appended leaves the thread, at its length.
    thread_local Bytes buffer;
    if (unit.kind == PageKind::kWhole) {
      done.members.reserve(unit.pages);
      done.stored_sizes.reserve(unit.pages);
      done.stored.reserve(static_cast<std::size_t>(unit.size));
      for (std::size_t k = 0; k < unit.pages; ++k) {
        const PageJob& page = jobs[unit.job + k];
        FileStream file(page.path, FileStream::Mode::kOpenRead);
        const std::uint64_t size = file.Size();
        if (size > kPiecedDeflateThreshold) throw Error(ChangedWhileRead(page));
        buffer.resize(static_cast<std::size_t>(size));
        file.ReadBuffer(buffer.data(), buffer.size());
        TPackedMember packed = TLumZip::PackMember(buffer, page.level);
        const Bytes& stored = packed.stored_raw ? buffer : packed.block;
        done.stored.insert(done.stored.end(), stored.begin(), stored.end());
        done.stored_sizes.push_back(stored.size());
        Bytes().swap(packed.block);
        done.members.push_back(std::move(packed));
      }
    } else if (unit.kind == PageKind::kPieced) {
      const std::uint64_t at = unit.piece * kDeflatePieceSize;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kDeflatePieceSize, unit.size - at));
      const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(at, kDeflateDictionarySize));
      Bytes& window = buffer;
      window.resize(before + n);
      const FileStream file(job.path, FileStream::Mode::kOpenRead);
      if (file.ReadAt(at - before, window.data(), window.size()) != window.size()) throw Error(ChangedWhileRead(job));
      const std::span<const std::uint8_t> bytes(window);
      done.piece = DeflatePiece(bytes.first(before), bytes.subspan(before), unit.piece + 1 == unit.pieces,
                                ZlibLevel(job.level));
    }
  } catch (...) {
    done.error = std::current_exception();
  }
  return done;
}

// Units started ahead of the one being appended, per thread: enough that a
// slow page at the head (a large one at Best) does not leave the other
// threads idle; their bytes are bounded by the window.
constexpr std::size_t kUnitsAheadPerThread = 64;

// Packs pages on several threads while the caller appends them strictly in
// order. Units are started in order and at most a ring's worth ahead of the
// one being appended; the bytes they hold are bounded by the window (the
// unit the caller waits for is always let through, and no unit holds more
// than twice the pieced threshold), so memory stays bounded whatever the
// size of the book. With one thread the caller packs each unit as it takes
// it, which gives the same units in the same order. When the caller keeps a
// core to itself, one thread fewer packs.
class ParallelPacker {
 public:
  ParallelPacker(const std::vector<PageJob>& jobs, unsigned threads, std::size_t window_bytes, bool caller_keeps_core)
      : jobs_(jobs),
        plans_(PlanPages(jobs, threads)),
        window_bytes_(window_bytes),
        ring_(std::max<std::size_t>(4, std::size_t{threads} * kUnitsAheadPerThread)) {
    const unsigned count = threads <= 1 ? 0u : caller_keeps_core ? threads - 1 : threads;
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

  // The next unit in order; waits for it. A failure in packing it is raised
  // here.
  PackedUnit Take() {
    PackedUnit done;
    if (workers_.empty()) {
      std::size_t index = 0;
      Unit unit;
      {
        std::lock_guard lock(mutex_);
        if (!Claim(index, unit)) throw Error("no page is left to pack");
      }
      done = PackUnit(unit, jobs_);
      ++taken_;
    } else {
      std::unique_lock lock(mutex_);
      const std::size_t index = taken_;
      Slot& slot = ring_[index % ring_.size()];
      ready_.wait(lock, [&] { return slot.done; });
      done = std::move(slot.unit);
      slot.done = false;
      in_flight_bytes_ -= slot.reserved;
      slot.reserved = 0;
      taken_ = index + 1;
      // Workers waiting for room are woken together once a quarter of the
      // ring is free, rather than one for every slot: each wake-up costs the
      // appending thread a system call. Workers waiting for bytes are woken
      // at once.
      const bool wake = blocked_on_bytes_ ||
                        (waiting_for_room_ > 0 && taken_ + ring_.size() - next_unit_ >= ring_.size() / 4);
      blocked_on_bytes_ = false;
      lock.unlock();
      if (wake) room_.notify_all();
    }
    if (done.error) std::rethrow_exception(done.error);
    return done;
  }

 private:
  struct Slot {
    PackedUnit unit;
    std::size_t reserved = 0;
    bool done = false;
  };

  // The next unit to start, planning the next page when its units are all
  // handed out. False when every page is done. Called with mutex_ held.
  bool Claim(std::size_t& index, Unit& unit) {
    if (next_piece_ == planned_.pieces) {
      if (next_plan_ >= plans_.size()) return false;
      planned_ = plans_[next_plan_];
      ++next_plan_;
      next_piece_ = 0;
    }
    unit = planned_;
    unit.piece = next_piece_++;
    index = next_unit_++;
    return true;
  }

  // Whether the next unit may start now: its ring slot is free and its bytes
  // fit the window (or it is the one the caller waits for).
  bool MayStart() {
    if (next_unit_ >= taken_ + ring_.size()) return false;
    Unit unit = planned_;
    if (next_piece_ == planned_.pieces) {
      // A new page: it needs at most what a whole page or a piece needs.
      unit.kind = PageKind::kWhole;
      unit.size = kPiecedDeflateThreshold;
      unit.pages = 1;
    }
    if (next_unit_ == taken_ || in_flight_bytes_ + UnitBytes(unit) <= window_bytes_) return true;
    blocked_on_bytes_ = true;
    return false;
  }

  void Work() {
    // Each page is opened and closed here, never anything opened elsewhere.
    UseOwnDescriptorTable();
    for (;;) {
      std::size_t index = 0;
      Unit unit;
      std::size_t reserved = 0;
      {
        std::unique_lock lock(mutex_);
        ++waiting_for_room_;
        room_.wait(lock, [&] { return stop_ || (next_piece_ == planned_.pieces && next_plan_ >= plans_.size()) || MayStart(); });
        --waiting_for_room_;
        if (stop_ || !Claim(index, unit)) return;
        reserved = UnitBytes(unit);
        in_flight_bytes_ += reserved;
      }
      PackedUnit done = PackUnit(unit, jobs_);
      Slot& slot = ring_[index % ring_.size()];
      bool wake_waiters = false;
      bool wake_appender = false;
      {
        std::lock_guard lock(mutex_);
        // Count what is kept now rather than what may have been held.
        const std::size_t now = std::min(KeptBytes(done), reserved);
        wake_waiters = now < reserved && blocked_on_bytes_;
        if (wake_waiters) blocked_on_bytes_ = false;
        in_flight_bytes_ -= reserved - now;
        slot.unit = std::move(done);
        slot.reserved = now;
        slot.done = true;
        wake_appender = index == taken_;
      }
      // Only the appending thread waits for units, and only for the next one.
      if (wake_appender) ready_.notify_one();
      if (wake_waiters) room_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  const std::vector<PageJob>& jobs_;
  const std::vector<Unit> plans_;
  const std::size_t window_bytes_;
  std::vector<Slot> ring_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a unit is done
  std::condition_variable room_;   // a slot or bytes came free, or a unit started
  Unit planned_{0, PageKind::kMissing, 0, 0, 0};  // the page whose units are being handed out
  std::size_t next_plan_ = 0;     // the next run or page to hand out
  std::uint64_t next_piece_ = 0;  // the next unit of planned_
  std::size_t next_unit_ = 0;     // the next unit to start
  std::size_t taken_ = 0;         // units handed to the caller
  std::size_t in_flight_bytes_ = 0;
  bool blocked_on_bytes_ = false;  // a worker waits for bytes to come free
  std::size_t waiting_for_room_ = 0;  // workers in room_.wait
  bool stop_ = false;
};

// Gathers what is appended at the end of a stream and writes it in large
// blocks, each on a thread of its own while the next one fills: a book of
// many small pages would otherwise cost the appending thread a write for
// every page, and the appending thread is the one all others wait for.
// Reads and writes anywhere else first write out everything, so the stream
// reads as if written at once; reads at an offset take bytes not yet on the
// stream from memory, and so may run on several threads while nothing is
// appended.
class AppendBuffer final : public Stream {
 public:
  explicit AppendBuffer(Stream& out) : out_(out), written_(out.Size()), position_(written_) {
    writing_at_ = written_;
    writer_ = std::thread([this] { WriteBehind(); });
  }
  ~AppendBuffer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
  }
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override {
    Flush();
    out_.Seek(position_);
    const std::size_t n = out_.Read(buffer, count);
    position_ += n;
    return n;
  }
  std::size_t Write(const void* buffer, std::size_t count) override {
    if (position_ != Size()) {
      Flush();
      out_.Seek(position_);
      out_.WriteBuffer(buffer, count);
      position_ += count;
      written_ = out_.Size();
      writing_at_ = written_;
      writing_.clear();
      return count;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (pending_.capacity() < kBlock) pending_.reserve(kBlock);
    pending_.insert(pending_.end(), bytes, bytes + count);
    position_ += count;
    if (pending_.size() >= kBlock) HandOver();
    return count;
  }
  std::uint64_t Size() const override { return written_ + pending_.size(); }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override { position_ = position; }
  void SetSize(std::uint64_t size) override {
    Flush();
    out_.SetSize(size);
    written_ = size;
    writing_at_ = size;
    writing_.clear();
    position_ = std::min(position_, size);
  }
  bool CanReadAt() const override { return out_.CanReadAt(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
    auto* into = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    if (offset < writing_at_) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, writing_at_ - offset));
      done = out_.ReadAt(offset, into, n);
      if (done < n) return done;
    }
    // The block being written (or last written) and the one filling.
    const auto copy = [&](const Bytes& block, std::uint64_t block_at) {
      const std::uint64_t at = offset + done;
      if (done == count || at < block_at || at >= block_at + block.size()) return;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, block_at + block.size() - at));
      std::memcpy(into + done, block.data() + (at - block_at), n);
      done += n;
    };
    copy(writing_, writing_at_);
    copy(pending_, written_);
    return done;
  }

  // Writes out everything appended; a failed write is raised here.
  void Flush() {
    if (!pending_.empty()) HandOver();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !busy_; });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Hands the filled block to the writer once it has written the one
  // before.
  void HandOver() {
    {
      std::unique_lock lock(mutex_);
      idle_.wait(lock, [&] { return !busy_; });
      if (error_) std::rethrow_exception(error_);
      writing_.swap(pending_);
      pending_.clear();
      writing_at_ = written_;
      written_ += writing_.size();
      busy_ = true;
    }
    wake_.notify_one();
  }

  void WriteBehind() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || busy_; });
      if (!busy_) return;
      lock.unlock();
      std::exception_ptr error;
      try {
        out_.Seek(writing_at_);
        out_.WriteBuffer(writing_.data(), writing_.size());
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && !error_) error_ = error;
      busy_ = false;
      idle_.notify_all();
    }
  }

  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  Stream& out_;
  std::uint64_t written_;     // bytes of out_, counting the block being written
  std::uint64_t position_;
  Bytes pending_;             // to be written at written_
  Bytes writing_;             // the block handed to the writer, at writing_at_
  std::uint64_t writing_at_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;  // a block was handed over, or the buffer goes
  std::condition_variable idle_;  // the writer has written its block
  bool busy_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread writer_;
};

// Copies the page at job.path raw into the archive stream at its position,
// summing it; size is the length it had when planned.
std::uint32_t CopyRaw(Stream& out, const PageJob& job, std::uint64_t size) {
  FileStream file(job.path, FileStream::Mode::kOpenRead);
  if (file.Size() != size) throw Error(ChangedWhileRead(job));
  Bytes buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kDeflatePieceSize * 2)));
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
    if (file.ReadAt(done, buffer.data(), n) != n) throw Error(ChangedWhileRead(job));
    out.WriteBuffer(buffer.data(), n);
    crc = Crc32Update(crc, buffer.data(), n);
    done += n;
  }
  return crc;
}

// Appends the pages whose first unit is first, taking the other units of a
// pieced page from packer: a run of whole pages as they were packed, a
// pieced one written piece by piece (and copied raw instead when deflate
// does not make it smaller).
void AppendPages(TLumZip& book, ParallelPacker& packer, PackedUnit first, const std::vector<PageJob>& jobs) {
  const Unit& unit = first.unit;
  const PageJob& job = jobs[unit.job];
  switch (unit.kind) {
    case PageKind::kMissing: return;
    case PageKind::kWhole: {
      const std::span<const std::uint8_t> stored(first.stored);
      std::size_t at = 0;
      for (std::size_t k = 0; k < unit.pages; ++k) {
        book.AppendStored(first.members[k], stored.subspan(at, first.stored_sizes[k]), jobs[unit.job + k].name);
        at += first.stored_sizes[k];
      }
      return;
    }
    case PageKind::kRawCopy:
    case PageKind::kPieced: break;
  }
  if (unit.size > kMaxArchivePosition) {
    throw Error(FormatMessage(msg::kUnableToAddMember, job.name) + ": it is larger than 4 GiB");
  }
  Stream& out = *book.ArchiveStream();
  book.BeginMember(job.name);
  const std::uint64_t offset = out.Position();
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(unit.size);
  std::uint64_t written = 0;
  bool deflating = unit.kind == PageKind::kPieced;
  if (deflating) {
    ZlibStreamJoiner joiner(ZlibLevel(job.level));
    out.WriteBuffer(joiner.Header().data(), joiner.Header().size());
    written = joiner.Header().size();
    for (std::uint64_t i = 0; i < unit.pieces; ++i) {
      PackedUnit piece = i == 0 ? std::move(first) : packer.Take();
      joiner.Add(piece.piece);
      if (!deflating) continue;
      // The stream must end up shorter than the content; once it cannot,
      // the rest is only taken from the packer.
      deflating = written + piece.piece.data.size() + kZlibAdlerSize < unit.size;
      if (deflating) {
        out.WriteBuffer(piece.piece.data.data(), piece.piece.data.size());
        written += piece.piece.data.size();
      }
    }
    if (joiner.ContentSize() != unit.size) throw Error(ChangedWhileRead(job));
    if (deflating) {
      const auto trailer = joiner.Trailer();
      out.WriteBuffer(trailer.data(), trailer.size());
      written += trailer.size();
      packed.crc = joiner.Crc();
      packed.stored_raw = false;
      packed.level = static_cast<std::uint8_t>(job.level);
    }
  }
  if (!deflating) {
    out.Seek(offset);
    packed.crc = CopyRaw(out, job, unit.size);
    written = unit.size;
  }
  book.EndMember(packed, written, job.name);
}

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

// Appends a record made in work, in pieces on all cores once it is larger
// than the records' threshold (below the members' one).
void AddRecord(TLumZip& zip, MemoryStream& work, std::string_view name, unsigned threads) {
  const TFileCompressionLevel level = zip.CompressionLevel();
  if (work.Size() <= kPiecedRecordThreshold || work.Size() > kMaxArchivePosition ||
      level == TFileCompressionLevel::fcNone) {
    zip.AddStream(work, name);
    return;
  }
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(work.Size());
  packed.block = DeflateInPieces(work.Data(), ZlibLevel(level), threads, packed.crc, kRecordPieceSize);
  if (packed.block.size() < packed.size) {
    packed.stored_raw = false;
    packed.level = static_cast<std::uint8_t>(level);
  } else {
    Bytes().swap(packed.block);
  }
  zip.AppendMember(packed, work, name);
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
// Writes the runtime with the book's icon in its icon slot, straight from
// the runtime's image: it is megabytes, and a patched copy would be one more.
void WriteRuntimeWithIcon(Stream& out, const ReaderRuntime& runtime, const std::optional<Picture>& project_icon) {
  const Bytes& image = runtime.image;
  const std::optional<Picture>& icon =
      project_icon && !project_icon->Empty() ? project_icon : BuiltinPictures().icon;
  if (!icon || icon->Empty()) {
    out.WriteBuffer(image.data(), image.size());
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
  out.WriteBuffer(image.data(), runtime.icon_offset);
  out.WriteBuffer(file.data() + kOneImageIconDataOffset, length);
  const std::size_t rest = runtime.icon_offset + length;
  out.WriteBuffer(image.data() + rest, image.size() - rest);
}

// The settings archive "ebookInfo.dat", built in memory.
void BuildSettingsArchive(Project& project, const CompileOptions& options, const std::string& logo_name,
                          const std::optional<std::string>& skin_folder, unsigned threads, MemoryStream& work,
                          MemoryStream& settings_stream) {
  const TProjectSettings& s = project.settings;
  const ProjectPictures& pictures = project.pictures;
  const ProjectPictures& builtin = BuiltinPictures();
  TLumZip zip;
  zip.SetThreads(threads);
  zip.SetArchiveStream(&settings_stream);
  zip.OpenArchive();
  zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);

  work.Clear();
  SaveTree(project.contents, work);
  AddRecord(zip, work, kTreeRecordMember, threads);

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

// Refuses a book in which a file could not be found again: the archive
// keeps names of at most 255 bytes and finds them without regard to letter
// case, so two names that differ only in case, or a name that is cut, would
// leave one file unreachable. The same file listed twice stays allowed (the
// reader finds its first copy).
void RefuseLostNames(const std::vector<PageJob>& jobs) {
  std::unordered_map<std::string, const PageJob*> first_by_key;
  first_by_key.reserve(jobs.size() + 1);
  first_by_key.emplace(UpperName(kSettingsArchiveMember), nullptr);
  for (const PageJob& job : jobs) {
    if (job.name.size() > kMaxMemberNameLength)
      throw Error("The file " + job.path + " cannot be packed: its name in the book, " + job.name + ", has " +
                  std::to_string(job.name.size()) + " bytes, and an eBook keeps names of at most " +
                  std::to_string(kMaxMemberNameLength) + "; shorten it");
    const auto [it, added] = first_by_key.emplace(UpperName(job.name), &job);
    if (added) continue;
    const PageJob* first = it->second;
    if (first == nullptr)
      throw Error("The file " + job.path + " cannot be packed: an eBook keeps its settings under the name " +
                  std::string(kSettingsArchiveMember) + "; rename it");
    if (first->name == job.name) continue;
    throw Error("The files " + first->path + " and " + job.path +
                " differ only in letter case, and an eBook finds its files without regard to letter case, so one "
                "of them could not be shown; rename one of them");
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

  Progress progress(options, static_cast<int>(project.source_files.size() + project.about_files.size() + 4));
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

  // The pages are packed from here on, while the runtime and the settings
  // archive are written ahead of them.
  const unsigned threads = options.threads != 0 ? options.threads : UsableCores();
  // At the highest level deflating outweighs appending, and every core
  // deflates; at the lower ones the appending thread is the busier and keeps
  // a core of its own.
  ParallelPacker packer(jobs, threads, options.window_bytes, page_level != TFileCompressionLevel::fcMaximum);

  AtomicFile output(output_path);
  MemoryStream work;
  MemoryStream settings_stream;

  TLumZip book;
  book.SetThreads(threads);
  AppendBuffer archive(output.stream());
  book.SetArchiveStream(&archive);
  book.OpenArchive();
  book.SetCompressionLevel(TFileCompressionLevel::fcNone);

  WriteRuntimeWithIcon(archive, options.runtime, project.pictures.icon);
  progress.Step();

  const std::string logo_name = LogoFileName(PictureOr(project.pictures.logo, BuiltinPictures().logo, "logo"));
  BuildSettingsArchive(project, options, logo_name, skin_folder, threads, work, settings_stream);
  book.AddStream(settings_stream, kSettingsArchiveMember);
  progress.Step();

  // Each page was packed at its own level (the about pages at the highest).
  for (std::size_t i = 0; i < jobs.size();) {
    PackedUnit first = packer.Take();
    const std::size_t pages = first.unit.kind == PageKind::kWhole ? first.unit.pages : 1;
    AppendPages(book, packer, std::move(first), jobs);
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
  std::vector<std::string> member_names(static_cast<std::size_t>(book.GetFileCount()));
  for (int i = 0; i < book.GetFileCount(); ++i) {
    TArchiveEntry entry;
    book.GetFileInfo(i, entry);
    member_names[static_cast<std::size_t>(i)] = std::move(entry.name);
  }
  book.CloseArchive();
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
