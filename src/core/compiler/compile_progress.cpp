#include "core/compiler/compile_progress.h"

#include <string>

#include "core/compiler/compile_book.h"

namespace bookloom {

CompileProgress::CompileProgress(const CompileOptions& options, int maximum)
    : report_(options.progress), cancel_(options.cancel), maximum_(maximum) {}

void CompileProgress::Set(int position) {
  if (cancel_ != nullptr && cancel_->load()) throw CompileCancelled(std::string(msg::kCompileCancelled));
  position_ = position;
  if (report_) report_(position_, maximum_);
}

}  // namespace bookloom
