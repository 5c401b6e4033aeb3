#include "studio/appearance/settings_page.h"

#include <string>

#include "core/shell/settings_keys.h"
#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

TLumEditButton* SettingsPage::MakeEditButton(QWidget* parent, QLineEdit*& edit, const char* edit_name,
                                             QToolButton*& button, const char* button_name) {
  auto* pair = new TLumEditButton(parent);
  edit = pair->Edit();
  button = pair->BrowseButton();
  edit->setObjectName(edit_name);
  button->setObjectName(button_name);
  return pair;
}

TLumEditButton* SettingsPage::MakeSettingEditButton(QWidget* parent, QLineEdit*& edit, std::string_view key,
                                                    QToolButton*& button, const char* button_name) {
  TLumEditButton* pair = MakeEditButton(parent, edit, "", button, button_name);
  NameFromTable(edit, key);
  return pair;
}

QSpinBox* SettingsPage::MakeUpDown(std::string_view key, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  SetUpUpDown(box, key);
  return box;
}

void SettingsPage::SetUpUpDown(QSpinBox* box, std::string_view key) {
  const SettingKey* setting = FindSettingKey(key);
  if (setting == nullptr || setting->kind != SettingKind::kNumber) throw Error("no number setting " + std::string(key));
  box->setObjectName(FromUtf8(setting->control));
  box->setRange(setting->minimum, setting->maximum);
  box->setValue(std::stoi(setting->Initial()));
}

void SettingsPage::BindText(QLineEdit* edit, std::string TProjectSettings::*field) {
  connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
    if (showing_) return;
    Guarded(this, [&] {
      project().settings.*field = ToRecord(text);
      emit projectChanged();
    });
  });
}

}  // namespace bookloom::studio
