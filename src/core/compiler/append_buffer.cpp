#include "core/compiler/append_buffer.h"

#include <algorithm>
#include <cstring>

namespace bookloom {

AppendBuffer::AppendBuffer(Stream& out) : out_(out), written_(out.Size()), position_(written_) {
  writing_at_ = written_;
}

// A write still running ends before the buffer goes; its failure is no
// longer anyone's to hear of.
AppendBuffer::~AppendBuffer() = default;

std::size_t AppendBuffer::Read(void* buffer, std::size_t count) {
  Flush();
  out_.Seek(position_);
  const std::size_t n = out_.Read(buffer, count);
  position_ += n;
  return n;
}

std::size_t AppendBuffer::Write(const void* buffer, std::size_t count) {
  if (position_ != Size()) {
    Flush();
    out_.Seek(position_);
    out_.WriteBuffer(buffer, count);
    position_ += count;
    written_ = out_.Size();
    writing_at_ = written_;
    writing_ = {};
    return count;
  }
  // Blocks are filled to kBlock exactly, so that the two buffers keep their
  // size whatever the writes.
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t left = count; left > 0;) {
    if (pending_.capacity() < kBlock) pending_.reserve(kBlock);
    const std::size_t n = std::min(left, kBlock - pending_.size());
    pending_.insert(pending_.end(), bytes, bytes + n);
    bytes += n;
    left -= n;
    position_ += n;
    if (pending_.size() == kBlock) HandOver();
  }
  return count;
}

void AppendBuffer::SetSize(std::uint64_t size) {
  Flush();
  out_.SetSize(size);
  written_ = size;
  writing_at_ = size;
  writing_ = {};
  position_ = std::min(position_, size);
}

std::size_t AppendBuffer::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  auto* into = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  if (offset < writing_at_) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, writing_at_ - offset));
    done = out_.ReadAt(offset, into, n);
    if (done < n) return done;
  }
  // The block being written (or last written) and the one filling.
  const auto copy = [&](std::span<const std::uint8_t> block, std::uint64_t block_at) {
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

void AppendBuffer::Flush() {
  if (!pending_.empty()) HandOver();
  WaitForWrite();
  // Everything is on the stream now; kept bytes are no longer looked at.
  writing_at_ = written_;
  writing_ = {};
}

void AppendBuffer::WaitForWrite() {
  if (!write_) return;
  write_->Wait();
  write_.reset();
}

void AppendBuffer::AppendKept(std::span<const std::uint8_t> bytes) {
  if (position_ != Size() || bytes.size() < kBlock) {
    WriteBuffer(bytes.data(), bytes.size());
    return;
  }
  if (!pending_.empty()) HandOver();
  StartWrite(bytes);
  position_ += bytes.size();
}

void AppendBuffer::HandOver() {
  WaitForWrite();
  block_.swap(pending_);
  pending_.clear();
  StartWrite(block_);
}

void AppendBuffer::StartWrite(std::span<const std::uint8_t> bytes) {
  WaitForWrite();
  writing_ = bytes;
  writing_at_ = written_;
  written_ += bytes.size();
  write_.emplace(1, [this](std::size_t) {
    out_.Seek(writing_at_);
    out_.WriteBuffer(writing_.data(), writing_.size());
  });
}

}  // namespace bookloom
