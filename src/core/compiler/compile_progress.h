#pragma once
// The compile's progress steps and its cancellation.
#include <atomic>
#include <functional>

namespace bookloom {

struct CompileOptions;

// Reports progress as the compile page's bar shows it, and ends the
// compile at the next step once the cancel flag is set.
class CompileProgress {
 public:
  // Reports through options.progress and watches options.cancel, both of
  // which must outlive it.
  CompileProgress(const CompileOptions& options, int maximum);
  // Moves to position and reports it; raises CompileCancelled instead once
  // the cancel flag is set.
  void Set(int position);
  void Step() { Set(position_ + 1); }
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }

 private:
  const std::function<void(int, int)>& report_;
  const std::atomic<bool>* cancel_;
  int maximum_;
  int position_ = 0;
};

}  // namespace bookloom
