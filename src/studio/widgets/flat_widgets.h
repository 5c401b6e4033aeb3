#pragma once
// Small widgets the windows are built from: the flat button, the link
// label, the edit with a browse button and the two-panel status bar.
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

class QProgressBar;

namespace bookloom::studio {

// A button drawn flat until the pointer is over it.
class TLumFlatButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TLumFlatButton(const QString& caption = {}, QWidget* parent = nullptr);
};

// A label that looks like a link and emits clicked() when clicked or when
// it has the focus and Space or Enter is pressed.
class TLumXPLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLumXPLabel(const QString& caption = {}, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// An edit with a browse button at its right end.
class TLumEditButton : public QWidget {
  Q_OBJECT
 public:
  explicit TLumEditButton(QWidget* parent = nullptr);

  QString text() const { return edit_->text(); }
  void setText(const QString& text) { edit_->setText(text); }
  QLineEdit* Edit() const { return edit_; }
  QToolButton* BrowseButton() const { return button_; }

 signals:
  void browseClicked();
  void textChanged(const QString& text);

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// The main window's status bar: two text panels of fixed widths, and a
// progress bar that, while shown, lies over the first panel.
class TLumStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TLumStatusBar(QWidget* parent = nullptr);

  // The text of panel 0 or 1.
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);
  // The tooltip of panel 0 or 1 (the whole text of a panel too narrow for it).
  void SetPanelToolTip(int panel, const QString& text);
  // The progress bar over the first panel (hidden until shown).
  QProgressBar* ProgressBar() const { return progress_; }

 private:
  QLabel* panels_[2];
  QProgressBar* progress_;
};

}  // namespace bookloom::studio
