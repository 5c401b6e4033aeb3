#pragma once
// The skinned preview of the HTML about dialog: the about pages in the
// browser, in a window that wears the project's skin, at the size the
// reader's about dialog will have.
#include <string>
#include <vector>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"
#include "studio/appearance/preview_browser.h"
#include "studio/appearance/xp_form.h"
#include "studio/page/page_host.h"

namespace bookloom::studio {

class TFrmPreAbout2 : public TLumXpForm {
  Q_OBJECT
 public:
  explicit TFrmPreAbout2(QWidget* parent = nullptr, ThemeState* theme = nullptr);

  PreviewBrowser* EmbeddedWB1;

  // "Preview with Skin ": with the skin enabled and one of theme_paths
  // selected (the project's EnableSkin and SkinIndex), loads that skin and
  // shows the about dialog's start page in the skinned window, modal and
  // centred on owner; otherwise tells the user to select a skin and shows
  // nothing. Returns whether the preview is on show.
  bool ShowPreview(const Project& project, const std::vector<std::string>& theme_paths,
                   const InterfaceTexts& texts, QWidget* owner);
  // The same for the main window's project, skin list and interface texts.
  bool ShowPreview(PageHost& host, QWidget* owner);
};

}  // namespace bookloom::studio
