#include "studio/appearance/pre_about2.h"

#include <QMessageBox>
#include <QVBoxLayout>

#include "core/shell/project_file.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

TFrmPreAbout2::TFrmPreAbout2(QWidget* parent, ThemeState* theme)
    : TLumXpForm(parent, theme), EmbeddedWB1(new PreviewBrowser(PreviewBrowser::Keys::kPassed, BackPanel)) {
  setObjectName("FrmPreAbout2");
  BindUiText(this, "windowTitle", "About");
  BindUiText(this, "accessibleName", "About dialog preview with skin");
  // A dialog: the skin draws only its close button.
  SetSizeable(false);
  EmbeddedWB1->setObjectName("EmbeddedWB1");
  BindUiText(EmbeddedWB1, "accessibleName", "About dialog page");
  auto* fill = new QVBoxLayout(BackPanel);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(EmbeddedWB1);
  // Closing from the page is answered once the browser's own handler is done.
  connect(EmbeddedWB1, &PreviewBrowser::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
}

bool TFrmPreAbout2::ShowPreview(const Project& project, const std::vector<std::string>& theme_paths,
                                const InterfaceTexts& texts, QWidget* owner) {
  const TProjectSettings& s = project.settings;
  const bool selected = s.SkinIndex >= 0 && static_cast<std::size_t>(s.SkinIndex) < theme_paths.size();
  if (!s.EnableSkin || !selected) {
    MessageBox::Show(owner, QMessageBox::Warning, FromUtf8(kApplicationCaption), FromUtf8(texts.cannot_preview));
    return false;
  }
  const std::string& folder = theme_paths[static_cast<std::size_t>(s.SkinIndex)];
  LoadThemeMetrics(ThemeIniPath(folder), Theme());
  LoadThemeBitmaps(folder, Theme());

  SetSkinActive(true);
  resize(s.AboutWidth.Position(), s.AboutHeight.Position());
  setWindowTitle(FromUtf8(texts.about_caption));
  EmbeddedWB1->SetAboutFolder(FromRecord(s.AboutPath));
  EmbeddedWB1->NavigateTo(s.AboutURL.empty() ? QStringLiteral("about:blank") : FromRecord(s.AboutURL));
  if (owner) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  setWindowModality(Qt::ApplicationModal);
  show();
  FormShow();
  raise();
  activateWindow();
  return true;
}

bool TFrmPreAbout2::ShowPreview(PageHost& host, QWidget* owner) {
  return ShowPreview(host.project(), host.ThemePaths(), host.texts(), owner);
}

}  // namespace bookloom::studio
