#include "studio/page/project_page.h"

#include <QCheckBox>

#include "core/platform/error.h"
#include "core/shell/settings_keys.h"
#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

namespace {

const SettingKey& TableRow(std::string_view key) {
  const SettingKey* setting = FindSettingKey(key);
  if (setting == nullptr) throw Error("no setting " + std::string(key));
  return *setting;
}

}  // namespace

void NameFromTable(QWidget* control, std::string_view key) {
  const SettingKey& setting = TableRow(key);
  control->setObjectName(FromUtf8(setting.control));
  if (auto* box = qobject_cast<QCheckBox*>(control); box != nullptr && setting.kind == SettingKind::kFlag)
    box->setChecked(setting.Initial() == "1");
}

void NameFromTable(QWidget* control, std::string_view key, std::size_t position) {
  const SettingKey& setting = TableRow(key);
  if (position >= setting.positions.size())
    throw Error("no position " + std::to_string(position) + " of " + std::string(key));
  const FlagPosition& flag = setting.positions[position];
  control->setObjectName(FromUtf8(flag.control));
  if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(flag.initial);
}

ProjectPage::ProjectPage(PageHost& form, const QString& name, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(name);
  setAccessibleName(name);
}

Project& ProjectPage::project() { return form_.project(); }

}  // namespace bookloom::studio
