#include "core/shell/project_settings.h"

#include "core/appearance/toolbar_commands.h"

namespace bookloom {

static_assert(kToolbarCommands.size() == kToolbarButtonCount);

std::array<std::string, kToolbarButtonCount> InitialToolbarLabels() {
  std::array<std::string, kToolbarButtonCount> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = std::string(kToolbarCommands[i].label);
  return labels;
}

void FlagChar(bool flag, std::string& text) { text += flag ? '1' : '0'; }

bool CharFlag(char c) { return c != '0'; }

}  // namespace bookloom
