#include "core/platform/output_path.h"

#include <utility>

#include "core/platform/error.h"

namespace bookloom {

void RefuseOutputsOntoInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  std::vector<std::pair<FileIdentity, const std::string*>> existing;
  for (const std::string& output : outputs) {
    if (output.empty()) continue;
    if (const auto id = IdentifyFile(output)) existing.emplace_back(*id, &output);
  }
  if (existing.empty()) return;
  for (const std::string& input : inputs) {
    if (input.empty()) continue;
    const auto id = IdentifyFile(input);
    if (!id) continue;
    for (const auto& [output_id, output] : existing) {
      if (output_id == *id)
        throw Error(msg::kCannotCreateFile, *output)
            .WithReason("it is the same file as the input " + input + ", which this command reads; nothing was written");
    }
  }
}

}  // namespace bookloom
