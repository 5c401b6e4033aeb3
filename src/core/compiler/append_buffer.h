#pragma once
// The write-behind buffer the compile appends its book through.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/platform/parallel.h"
#include "core/platform/stream.h"

namespace bookloom {

// Gathers what is appended at the end of a stream and writes it in blocks of
// 1 MiB, each on another thread while the next one fills: a book of
// many small pages would otherwise cost the appending thread a write for
// every page, and the appending thread is the one all others wait for.
// Reads and writes anywhere else first write out everything, so the stream
// reads as if written at once; reads at an offset take bytes not yet on the
// stream from memory, and so may run on several threads while nothing is
// appended.
class AppendBuffer final : public Stream {
 public:
  explicit AppendBuffer(Stream& out);
  ~AppendBuffer() override;
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::uint64_t Size() const override { return written_ + pending_.size(); }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t position) override { position_ = position; }
  void SetSize(std::uint64_t size) override;
  bool CanReadAt() const override { return out_.CanReadAt(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;

  // Appends bytes that stay where they are, unchanged, until they are
  // written (the next Flush, at the latest): a large piece of them is handed
  // to the writing thread as it is, without a copy. Anywhere but at the end
  // it is Write.
  void AppendKept(std::span<const std::uint8_t> bytes);

  // Writes out everything appended; a failed write is raised here.
  void Flush();

 private:
  // Hands the filled block to another thread once the one before is
  // written.
  void HandOver();
  // Has bytes, which lie at written_, written on another thread once the
  // block before is written.
  void StartWrite(std::span<const std::uint8_t> bytes);
  // Waits until the block handed over is written; raises its failure, again
  // at every later call.
  void WaitForWrite();

  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  Stream& out_;
  std::uint64_t written_;     // bytes of out_, counting the block being written
  std::uint64_t position_;
  Bytes pending_;             // to be written at written_, never more than kBlock
  Bytes block_;               // the block handed over last, or empty
  std::span<const std::uint8_t> writing_;  // the bytes handed over last (block_ or kept ones), at writing_at_
  std::uint64_t writing_at_ = 0;
  std::optional<BackgroundTasks> write_;  // writes writing_
};

}  // namespace bookloom
