#include "studio/appearance/toolbar_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/appearance/toolbar_commands.h"
#include "core/shell/project_reset.h"
#include "studio/appearance/picture_view.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {


// The logo is taller when the buttons carry labels.
constexpr int kLogoHeightWithLabels = 43;
constexpr int kLogoHeightWithoutLabels = 30;

// Rows per column: the sixteen commands stand in two columns.
constexpr std::size_t kRowsPerColumn = 8;

}  // namespace

ToolbarPage::ToolbarPage(PageHost& form, QWidget* parent)
    : SettingsPage(form, "toolbar", parent), ChkBoxToolbar(new QCheckBox(this)), ChkBoxbtncap(new QCheckBox(this)),
      btnDefault1(new TLumFlatButton(QString(), this)) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    const QString number = QString::number(i + 1);
    const QString command = FromUtf8(kToolbarCommands[i].label);
    auto* check = new QCheckBox(this);
    NameFromTable(check, "Coolbar", i);
    BindUiText(check, "accessibleDescription", "Show the %1 button", {command});
    auto* picture = new QToolButton(this);
    picture->setObjectName("btnBmp" + number);
    picture->setFixedSize(32, 32);
    picture->setAutoRaise(false);
    BindUiText(picture, "toolTip", "Choose the picture of the %1 button", {command});
    BindUiText(picture, "accessibleName", "Picture of the %1 button", {command});
    auto* label = new QLineEdit(this);
    label->setObjectName("btnEdit" + number);
    BindUiText(label, "accessibleName", "Label of the %1 button", {command});
    Chkbtn[i] = check;
    btnBmp[i] = picture;
    btnEdit[i] = label;

    const int row = static_cast<int>(i % kRowsPerColumn);
    const int column = static_cast<int>(i / kRowsPerColumn) * 4;
    grid->addWidget(check, row, column);
    grid->addWidget(picture, row, column + 1);
    grid->addWidget(label, row, column + 2);

    connect(check, &QCheckBox::clicked, this, [this, i](bool checked) {
      project().settings.Coolbar[i] = checked;
      emit projectChanged();
    });
    connect(picture, &QToolButton::clicked, this, [this, i] { Guarded(this, [&] { btnBmp1Click(i); }); });
    connect(label, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      if (showing_) return;
      Guarded(this, [&] {
        project().settings.ToolbarLabels[i] = ToRecord(text);
        emit projectChanged();
      });
    });
  }
  grid->setColumnMinimumWidth(3, 12);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(6, 1);

  NameFromTable(ChkBoxToolbar, "Labels", kToolbarEnabled);
  NameFromTable(ChkBoxbtncap, "Labels", kShowButtonLabels);
  btnDefault1->setObjectName("btnDefault1");
  connect(ChkBoxToolbar, &QCheckBox::clicked, this, [this](bool checked) {
    project().settings.Labels[kToolbarEnabled] = checked;
    emit projectChanged();
  });
  connect(ChkBoxbtncap, &QCheckBox::clicked, this, [this] { ChkBoxbtncapClick(); });
  connect(btnDefault1, &QToolButton::clicked, this, [this] { Guarded(this, [this] { btnDefault1Click(); }); });

  auto* switches = new QHBoxLayout;
  switches->addWidget(ChkBoxToolbar);
  switches->addSpacing(16);
  switches->addWidget(ChkBoxbtncap);
  switches->addStretch(1);
  switches->addWidget(btnDefault1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(switches);
  layout->addStretch(1);

  ApplyTexts(InterfaceTexts::English());
  ShowProject();
}

void ToolbarPage::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  // The labels are the project's: a language switch replaces them, and a
  // label the language cannot hold in the record encoding stays as it was.
  showing_ = true;
  bool labels_changed = false;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    Chkbtn[i]->setText(FromUtf8(s.toolbar_checks[i]));
    std::string& label = project().settings.ToolbarLabels[i];
    Guarded(this, [&] {
      std::string text = ToRecord(FromUtf8(s.toolbar_labels[i]));
      labels_changed = labels_changed || text != label;
      label = std::move(text);
    });
    btnEdit[i]->setText(FromRecord(label));
  }
  showing_ = false;
  if (labels_changed) emit projectChanged();
  ChkBoxToolbar->setText(FromUtf8(s.enabled_toolbar));
  ChkBoxbtncap->setText(FromUtf8(s.show_button_labels));
  btnDefault1->setText(FromUtf8(s.set_as_default));
  BindUiText(btnDefault1, "accessibleDescription", "Set the toolbar as default");
  ChkBoxToolbar->setAccessibleName(ChkBoxToolbar->text());
  ChkBoxbtncap->setAccessibleName(ChkBoxbtncap->text());
}

void ToolbarPage::ShowProject() {
  showing_ = true;
  const TProjectSettings& s = project().settings;
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    Chkbtn[i]->setChecked(s.Coolbar[i]);
    btnEdit[i]->setText(FromRecord(s.ToolbarLabels[i]));
    ShowGlyph(i);
  }
  ChkBoxToolbar->setChecked(s.Labels[kToolbarEnabled]);
  ChkBoxbtncap->setChecked(s.Labels[kShowButtonLabels]);
  showing_ = false;
}

void ToolbarPage::ShowGlyph(std::size_t index) {
  const QPixmap glyph = PicturePixmap(project().pictures.glyphs[index]);
  btnBmp[index]->setIcon(QIcon(glyph));
  // The glyph is drawn at its own size, as far as the button holds it.
  btnBmp[index]->setIconSize(glyph.isNull() ? QSize(24, 24) : glyph.size().boundedTo(QSize(28, 28)));
}

void ToolbarPage::btnBmp1Click(std::size_t index) {
  const QString file = FileDialogs::OpenFile(this, UiText("Open"), QString(), kOpenBitmapFilter);
  if (file.isEmpty()) return;
  // A glyph is a Windows bitmap: any other file is refused and the old
  // picture stays.
  project().pictures.glyphs[index] = Picture::LoadBitmapFile(ToRecord(file));
  ShowGlyph(index);
  emit projectChanged();
}

void ToolbarPage::ChkBoxbtncapClick() {
  const bool labels = ChkBoxbtncap->isChecked();
  TProjectSettings& s = project().settings;
  s.Labels[kShowButtonLabels] = labels;
  s.logoheight.SetPosition(labels ? kLogoHeightWithLabels : kLogoHeightWithoutLabels);
  emit logoHeightChanged();
  emit projectChanged();
}

void ToolbarPage::btnDefault1Click() {
  // The labels on screen are the project's; they go to the defaults as shown.
  form().ReportDefaultsSaved(SaveToolbarDefaults(project(), form().environment().tool_folder));
}

}  // namespace bookloom::studio
