#include "studio/appearance/settings_page.h"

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
