#include "studio/widgets/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

QStringList& PendingNames() {
  static QStringList names;
  return names;
}

QStringList& Captions() {
  static QStringList captions;
  return captions;
}

bool& CancelUnanswered() {
  static bool on = false;
  return on;
}

// The next answer of the test seam, if one is waiting.
bool TakePending(const QString& caption, QString& name) {
  Captions().append(caption);
  if (PendingNames().isEmpty()) {
    name.clear();
    return CancelUnanswered();
  }
  name = PendingNames().takeFirst();
  return true;
}

}  // namespace

QString QtFilter(std::string_view pipe_filter) {
  const QStringList parts = FromUtf8(pipe_filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    // "Web page(*.htm;*.html)" already names its patterns: show them once.
    const qsizetype bracket = text.indexOf('(');
    if (bracket > 0 && text.endsWith(')')) text = text.left(bracket).trimmed();
    // The description in the interface language; the patterns as they are.
    filters.append(UiText(text.toUtf8().constData()) + " (" + patterns + ")");
  }
  return filters.join(";;");
}

QString FileDialogs::OpenFile(QWidget* parent, const QString& caption, const QString& directory,
                              std::string_view pipe_filter) {
  QString name;
  if (TakePending(caption, name)) return name;
  return QFileDialog::getOpenFileName(parent, caption, directory, QtFilter(pipe_filter));
}

QString FileDialogs::SaveFile(QWidget* parent, const QString& caption, const QString& directory,
                              std::string_view pipe_filter, const QString& default_suffix) {
  QString name;
  if (!TakePending(caption, name)) {
    QFileDialog dialog(parent, caption, directory, QtFilter(pipe_filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    name = dialog.selectedFiles().first();
  }
  if (!name.isEmpty() && !default_suffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
    name += "." + default_suffix;
  return name;
}

QString FileDialogs::Folder(QWidget* parent, const QString& caption, const QString& directory) {
  QString name;
  if (TakePending(caption, name)) return name;
  return QFileDialog::getExistingDirectory(parent, caption, directory);
}

void FileDialogs::SetNextFileName(const QString& name) { PendingNames().append(name); }

void FileDialogs::SetCancelUnanswered(bool on) { CancelUnanswered() = on; }

QStringList FileDialogs::TakeCaptions() {
  QStringList captions = Captions();
  Captions().clear();
  return captions;
}

}  // namespace bookloom::studio
