#include "studio/widgets/message_box.h"

#include <QAbstractButton>
#include <QList>

namespace bookloom::studio {

namespace {

QList<QMessageBox::StandardButton>& PendingAnswers() {
  static QList<QMessageBox::StandardButton> answers;
  return answers;
}

bool& AnswerWithDefault() {
  static bool on = false;
  return on;
}

QList<MessageBox::Record>& Log() {
  static QList<MessageBox::Record> log;
  return log;
}

QMessageBox::StandardButton Run(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button,
                                const QList<QPair<QMessageBox::StandardButton, QString>>& button_texts = {}) {
  Log().append({icon, caption, text});
  if (!PendingAnswers().isEmpty()) return PendingAnswers().takeFirst();
  if (AnswerWithDefault()) return default_button;
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setDefaultButton(default_button);
  box.setAccessibleName(caption);
  for (const auto& [button, button_text] : button_texts)
    if (QAbstractButton* b = box.button(button)) b->setText(button_text);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QMessageBox::StandardButton MessageBox::Ask(QWidget* parent, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button) {
  return Run(parent, QMessageBox::Question, caption, text, buttons, default_button);
}

QMessageBox::StandardButton MessageBox::Ask(QWidget* parent, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button,
                                            const QList<QPair<QMessageBox::StandardButton, QString>>& button_texts) {
  return Run(parent, QMessageBox::Question, caption, text, buttons, default_button, button_texts);
}

void MessageBox::Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  Run(parent, icon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer) { PendingAnswers().append(answer); }

void MessageBox::SetAnswerWithDefault(bool on) { AnswerWithDefault() = on; }

QList<MessageBox::Record> MessageBox::TakeLog() {
  QList<Record> log = Log();
  Log().clear();
  return log;
}

}  // namespace bookloom::studio
