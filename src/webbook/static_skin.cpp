#include "webbook/static_skin.h"

#include <nlohmann/json.hpp>

#include "core/appearance/system_metrics.h"

namespace bookloom {

std::string SkinMetricsFile(const ThemeMetrics& m) {
  const nlohmann::json metrics = {
      {"CaptionHeight", m.CaptionHeight},     {"CaptionMid", m.CaptionMid},
      {"CaptionLeft", m.CaptionLeft},         {"CaptionRight", m.CaptionRight},
      {"CaptionButtonTop", m.CaptionButtonTop}, {"CaptionButtonWidth", m.CaptionButtonWidth},
      {"CaptionButtonHeight", m.CaptionButtonHeight}, {"MinButtonLeft", m.MinButtonLeft},
      {"MaxButtonLeft", m.MaxButtonLeft},     {"CloseButtonLeft", m.CloseButtonLeft},
      {"BorderWidth", m.BorderWidth},         {"BorderHeight", m.BorderHeight},
      {"CapTextPos", m.CapTextPos},           {"CapTextColor", m.CapTextColor},
      {"TextColor", m.TextColor},             {"BackColor", m.BackColor},
      {"ToolsColor", m.ToolsColor},           {"HighColor", m.HighColor},
      {"HighBorderColor", m.HighBorderColor}, {"HighTextColor", m.HighTextColor},
  };
  return nlohmann::json({{"metrics", metrics}, {"frame", {{"cx", kSmCxFrame}, {"cy", kSmCyFrame}}}}).dump() + "\n";
}

}  // namespace bookloom
