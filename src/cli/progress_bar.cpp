#include "cli/progress_bar.h"

#include <algorithm>
#include <string>

#include "core/sources/file_helpers.h"

namespace bookloom::cli {

ProgressBar::ProgressBar(std::ostream& err, bool enabled, std::vector<std::uint64_t> step_bytes)
    : err_(err), enabled_(enabled) {
  done_.push_back(0);
  for (const std::uint64_t bytes : step_bytes) {
    total_ += bytes;
    done_.push_back(total_);
  }
}

int ProgressBar::Percent(int position) const {
  if (position <= 0) return 0;
  if (total_ == 0) return 100;
  const std::uint64_t done = done_[std::min<std::size_t>(static_cast<std::size_t>(position), done_.size() - 1)];
  return static_cast<int>(done * 100 / total_);
}

void ProgressBar::Show(int position, int maximum) {
  if (position == 0 && shown_ > 0) position = maximum;  // the reset at the end
  if (position < shown_) return;
  shown_ = position;
  if (!enabled_) return;
  constexpr int kWidth = 30;
  const int percent = Percent(position);
  const int filled = percent * kWidth / 100;
  const std::uint64_t done = done_[std::min<std::size_t>(static_cast<std::size_t>(position), done_.size() - 1)];
  err_ << "\r\x1b[2KCompiling [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << percent << "% "
       << SizeText(static_cast<std::int64_t>(done)) << " of " << SizeText(static_cast<std::int64_t>(total_))
       << std::flush;
  drawn_ = true;
}

void ProgressBar::Erase() {
  if (drawn_) err_ << "\r\x1b[2K" << std::flush;
  drawn_ = false;
}

}  // namespace bookloom::cli
