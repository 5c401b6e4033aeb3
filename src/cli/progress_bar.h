#pragma once
// The compile's progress on one line of standard error, by bytes: the
// compile reports steps (the runtime, the settings, then one file after
// another), and each step is weighed by the bytes it wrote, so that the bar
// moves as the work does and ends at 100%.
#include <cstdint>
#include <ostream>
#include <vector>

namespace bookloom::cli {

class ProgressBar {
 public:
  // step_bytes[k]: the bytes step k + 1 handles. Nothing is drawn unless
  // enabled.
  ProgressBar(std::ostream& err, bool enabled, std::vector<std::uint64_t> step_bytes);
  ~ProgressBar() { Erase(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // The compile's progress callback. Position 0 after steps were shown is
  // the compile's own reset at its end, drawn as complete.
  void Show(int position, int maximum);
  void Erase();
  // The share done at position, 0 to 100.
  int Percent(int position) const;

 private:
  std::ostream& err_;
  bool enabled_;
  std::vector<std::uint64_t> done_;  // bytes done after each step
  std::uint64_t total_ = 0;
  int shown_ = 0;
  bool drawn_ = false;
};

}  // namespace bookloom::cli
