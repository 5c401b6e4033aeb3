#pragma once
// What the appearance pages share: binding an edit or an up-down to a
// project setting, the named edit-with-button pair, guarded click handlers
// and the picture dialogs' filters.
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <string>
#include <string_view>

#include "core/shell/project_settings.h"
#include "studio/page/project_page.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/flat_widgets.h"

namespace bookloom::studio {

// Bitmaps, JPEGs, GIFs and PNGs (a glyph, the splash, the toolbar
// background).
inline constexpr std::string_view kOpenBitmapFilter =
    "All (*.gif;*.jpg;*.jpeg;*.png;*.bmp)|*.gif;*.jpg;*.jpeg;*.png;*.bmp|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|PNG Image (*.png)|*.png|Bitmaps (*.bmp)|*.bmp";
// Every picture kind (the logo, the about picture).
inline constexpr std::string_view kOpenLogoFilter =
    "All (*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico)|*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|PNG Image (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|"
    "Icon(*.ico)|*.ico";

class SettingsPage : public ProjectPage {
  Q_OBJECT
 public:
  using ProjectPage::ProjectPage;

 protected:
  // An up-down for the number setting key, with the name, the range and
  // the initial value the settings table gives it.
  static QSpinBox* MakeUpDown(std::string_view key, QWidget* parent);
  static void SetUpUpDown(QSpinBox* box, std::string_view key);
  // An edit with its browse button, both named.
  static TLumEditButton* MakeEditButton(QWidget* parent, QLineEdit*& edit, const char* edit_name,
                                        QToolButton*& button, const char* button_name);
  // The same for the text setting key, its edit named by the settings table.
  static TLumEditButton* MakeSettingEditButton(QWidget* parent, QLineEdit*& edit, std::string_view key,
                                               QToolButton*& button, const char* button_name);

  // The user's text goes into field at once.
  void BindText(QLineEdit* edit, std::string TProjectSettings::*field);
  // The up-down's position goes into field at once.
  template <typename UpDownType>
  void BindUpDown(QSpinBox* box, UpDownType TProjectSettings::*field) {
    connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
      if (showing_) return;
      (project().settings.*field).SetPosition(value);
      emit projectChanged();
    });
  }
  // A click handler that shows the errors the handler raises.
  template <typename Page>
  static auto GuardedSlot(Page* page, void (Page::*handler)()) {
    return [page, handler] { Guarded(page, [&] { (page->*handler)(); }); };
  }

  // Set while the page puts the project into its controls, so that the
  // controls' change signals do not write the values back.
  bool showing_ = false;
};

}  // namespace bookloom::studio
