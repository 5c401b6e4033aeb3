#pragma once
// Every message box of the studio goes through here, so that tests can
// answer a question in advance instead of blocking on a modal box.
#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace bookloom::studio {

class MessageBox {
 public:
  // A question with the given buttons; returns the button pressed.
  static QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button);
  // The same with captions of their own for some of the buttons.
  static QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button,
                                         const QList<QPair<QMessageBox::StandardButton, QString>>& button_texts);
  // A message with an OK button and the icon (Information, Warning, Critical).
  static void Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);

  // Test seam: the next box is not shown; Ask returns answer, Show returns at
  // once. Every box shown or answered is recorded in the log below.
  static void SetNextAnswer(QMessageBox::StandardButton answer);
  // Test seam: with on, a box for which no answer is waiting is not shown
  // either and takes its default button, so a test never blocks on one.
  static void SetAnswerWithDefault(bool on);
  struct Record {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
  };
  // The boxes shown or answered since the last TakeLog.
  static QList<Record> TakeLog();
};

}  // namespace bookloom::studio
