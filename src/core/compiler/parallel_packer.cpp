#include "core/compiler/parallel_packer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <span>

#include "core/archive/crc32.h"
#include "core/archive/deflate.h"
#include "core/compiler/ebook_layout.h"
#include "core/platform/error.h"
#include "core/platform/file_status.h"
#include "core/platform/parallel.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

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
std::size_t KeptBytes(const PackedUnit& done) { return done.stored.capacity() + done.piece.data.capacity(); }

// Plans how a page is packed from its size at the time.
Unit PlanPage(std::size_t index, const PageJob& job) {
  Unit unit;
  unit.job = index;
  EntryStatus status;
  if (!StatusOf(job.Path(), status) || status.kind != EntryKind::kRegular) return unit;
  unit.size = static_cast<std::uint64_t>(status.size);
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
  return FormatMessage(msg::kUnableToAddMember, job.Name()) + ": its content changed while it was read";
}

// Does the work of one unit.
PackedUnit PackUnit(const Unit& unit, const std::vector<PageJob>& jobs) {
  PackedUnit done;
  done.unit = unit;
  const PageJob& job = jobs[unit.job];
  try {
    if (unit.kind == PageKind::kWhole) {
      // Each page is read to the end of the run's buffer and packed there,
      // so a run needs no other buffer than its own, which it was counted
      // for: its content and the deflater's room for the largest page.
      const int zlib_level = ZlibLevel(job.level);
      done.members.reserve(unit.pages);
      done.stored_sizes.reserve(unit.pages);
      done.stored.reserve(static_cast<std::size_t>(unit.size) +
                          (job.level == TFileCompressionLevel::fcNone
                               ? 0
                               : DeflateWholeBound(zlib_level, static_cast<std::size_t>(unit.size))));
      for (std::size_t k = 0; k < unit.pages; ++k) {
        const PageJob& page = jobs[unit.job + k];
        FileStream file(page.Path(), FileStream::Mode::kOpenRead);
        const std::uint64_t size = file.Size();
        if (size > kPiecedDeflateThreshold) throw Error(ChangedWhileRead(page));
        const std::size_t at = done.stored.size();
        done.stored.resize(at + static_cast<std::size_t>(size));
        file.ReadBuffer(done.stored.data() + at, static_cast<std::size_t>(size));
        done.members.push_back(TLumZip::PackMemberInPlace(done.stored, at, page.level));
        done.stored_sizes.push_back(done.stored.size() - at);
      }
      // What waits to be appended is kept at its length.
      done.stored.shrink_to_fit();
    } else if (unit.kind == PageKind::kPieced) {
      const std::uint64_t at = unit.piece * kDeflatePieceSize;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kDeflatePieceSize, unit.size - at));
      const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(at, kDeflateDictionarySize));
      Bytes window(before + n);
      const FileStream file(job.Path(), FileStream::Mode::kOpenRead);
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

}  // namespace

// The packer's threads, their ring of units and the caller's place in it.
class ParallelPacker::State {
 public:
  State(const std::vector<PageJob>& jobs, unsigned threads, std::size_t window_bytes, bool caller_keeps_core)
      : jobs_(jobs),
        plans_(PlanPages(jobs, threads)),
        window_bytes_(window_bytes),
        ring_(std::max<std::size_t>(4, std::size_t{threads} * kUnitsAheadPerThread)) {
    const unsigned count = threads <= 1 ? 0u : caller_keeps_core ? threads - 1 : threads;
    // Each page is opened and closed by the worker that packs it, never
    // anything opened elsewhere.
    if (count > 0) workers_.emplace(count, [this](std::size_t) { Work(); }, TaskFiles::kOwn);
  }
  ~State() { Stop(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  const std::vector<PageJob>& Jobs() const { return jobs_; }

  // The next unit in order; waits for it, or packs it when no worker has
  // started it (without workers, or while they are still to come). A
  // failure in packing it is raised here.
  PackedUnit Take() {
    PackedUnit done;
    std::unique_lock lock(mutex_);
    const std::size_t index = taken_;
    Slot& slot = ring_[index % ring_.size()];
    if (!slot.done && next_unit_ == index) {
      Unit unit;
      std::size_t claimed = 0;
      if (!Claim(claimed, unit)) throw Error("no page is left to pack");
      taken_ = index + 1;
      const bool wake = waiting_for_room_ > 0;
      lock.unlock();
      if (wake) room_.notify_all();
      done = PackUnit(unit, jobs_);
    } else {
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
    // The worker's thread stays in the pool: what it deflated with goes when
    // it is done, rather than staying with it until the next compile.
    struct ReleaseAtEnd {
      ~ReleaseAtEnd() { ReleaseDeflateState(); }
    } release;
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
    // Workers not started yet run now, on this thread, and return at once.
    workers_.reset();
  }

  const std::vector<PageJob>& jobs_;
  const std::vector<Unit> plans_;
  const std::size_t window_bytes_;
  std::vector<Slot> ring_;
  std::optional<BackgroundTasks> workers_;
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

namespace {

// Copies the page of job raw into the archive stream at its position,
// summing it; size is the length it had when planned.
std::uint32_t CopyRaw(Stream& out, const PageJob& job, std::uint64_t size) {
  FileStream file(job.Path(), FileStream::Mode::kOpenRead);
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
void AppendPages(TLumZip& book, ParallelPacker::State& packer, PackedUnit first, const std::vector<PageJob>& jobs) {
  const Unit& unit = first.unit;
  const PageJob& job = jobs[unit.job];
  switch (unit.kind) {
    case PageKind::kMissing: return;
    case PageKind::kWhole: {
      const std::span<const std::uint8_t> stored(first.stored);
      std::size_t at = 0;
      for (std::size_t k = 0; k < unit.pages; ++k) {
        book.AppendStored(first.members[k], stored.subspan(at, first.stored_sizes[k]), jobs[unit.job + k].Name());
        at += first.stored_sizes[k];
      }
      return;
    }
    case PageKind::kRawCopy:
    case PageKind::kPieced: break;
  }
  if (unit.size > kMaxArchivePosition) {
    throw Error(FormatMessage(msg::kUnableToAddMember, job.Name()) + ": it is larger than 4 GiB");
  }
  Stream& out = *book.ArchiveStream();
  const std::string name = job.Name();
  book.BeginMember(name);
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
  book.EndMember(packed, written, name);
}

}  // namespace

std::string PageJob::Name() const {
  std::string name = about ? std::string(kAboutPagesPrefix) : std::string();
  name += row->relative_dir;
  name += row->name;
  return name;
}

ParallelPacker::ParallelPacker(const std::vector<PageJob>& jobs, unsigned threads, std::size_t window_bytes,
                               bool caller_keeps_core)
    : state_(std::make_unique<State>(jobs, threads, window_bytes, caller_keeps_core)) {}

ParallelPacker::~ParallelPacker() = default;

std::size_t ParallelPacker::AppendNext(TLumZip& book) {
  PackedUnit first = state_->Take();
  const std::size_t pages = first.unit.kind == PageKind::kWhole ? first.unit.pages : 1;
  AppendPages(book, *state_, std::move(first), state_->Jobs());
  return pages;
}

}  // namespace bookloom
