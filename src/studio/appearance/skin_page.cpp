#include "studio/appearance/skin_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>

#include "core/appearance/theme.h"
#include "core/platform/paths.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

constexpr QSize kPreviewSize(265, 217);

}  // namespace

SkinPage::SkinPage(PageHost& form, QWidget* parent)
    : ProjectPage(form, "skin", parent), CheckBoxSkin(new QCheckBox(this)), ListBox1(new QListWidget(this)),
      Image_preview(new TPictureView(kPreviewSize, TPictureView::Fit::kAutoSize, this)) {
  NameFromTable(CheckBoxSkin, "EnableSkin");
  NameFromTable(ListBox1, "SkinIndex");
  BindUiText(ListBox1, "accessibleName", "Skins");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setEnabled(false);
  Image_preview->setObjectName("Image_preview");
  BindUiText(Image_preview, "accessibleName", "Skin preview");

  auto* row = new QHBoxLayout;
  row->addWidget(ListBox1, 1);
  row->addWidget(Image_preview, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckBoxSkin);
  layout->addLayout(row, 1);

  ListThemes();

  connect(CheckBoxSkin, &QCheckBox::clicked, this, [this] { Guarded(this, [this] { CheckBoxSkinClick(); }); });
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
    if (showing_) return;
    Guarded(this, [this] {
      project().settings.SkinIndex = ListBox1->currentRow();
      ListBox1Click();
      emit projectChanged();
    });
  });

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

void SkinPage::ListThemes() {
  for (const ThemeListEntry& entry : bookloom::ListThemes(form().environment().tool_folder)) {
    ListBox1->addItem(FromRecord(entry.name));
    ThemePaths.push_back(entry.folder);
  }
}

void SkinPage::ApplyTexts(const InterfaceTexts& texts) {
  CheckBoxSkin->setText(FromUtf8(texts.strings.enable_skin));
  CheckBoxSkin->setAccessibleName(CheckBoxSkin->text());
}

void SkinPage::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  CheckBoxSkin->setChecked(s.EnableSkin);
  ListBox1->setEnabled(s.EnableSkin);
  // -1, or an index past the installed skins, selects nothing.
  if (s.SkinIndex >= 0 && s.SkinIndex < ListBox1->count()) {
    ListBox1->setCurrentRow(s.SkinIndex);
  } else {
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
  }
  showing_ = false;
  ListBox1Click();
}

void SkinPage::CheckBoxSkinClick() {
  ListBox1->setEnabled(CheckBoxSkin->isChecked());
  project().settings.EnableSkin = CheckBoxSkin->isChecked();
  emit projectChanged();
}

void SkinPage::ListBox1Click() {
  const int index = ListBox1->currentRow();
  if (index < 0 || static_cast<std::size_t>(index) >= ThemePaths.size()) return;
  // A skin without a readable preview picture leaves the one before on show;
  // a broken skin is not reported.
  const std::optional<std::string> preview = FindInFolder(ThemePaths[static_cast<std::size_t>(index)],
                                                          kSkinPreviewFile);
  if (!preview || !FileExists(*preview)) return;
  try {
    Image_preview->SetPicture(Picture::LoadFile(*preview));
  } catch (const std::exception&) {
  }
}

}  // namespace bookloom::studio
