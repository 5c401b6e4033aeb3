#pragma once
// Every file and folder dialog of the studio goes through here, so that
// tests can give the next file name instead of blocking on a modal dialog.
#include <QString>
#include <string_view>

class QWidget;

namespace bookloom::studio {

// Converts a filter written as "text|pattern|text|pattern..." (pattern
// lists joined by ";") into Qt's form "text (pattern pattern);;...". A
// text that already shows its patterns in brackets keeps them only once.
QString QtFilter(std::string_view pipe_filter);

class FileDialogs {
 public:
  // An existing file to open; empty when cancelled.
  static QString OpenFile(QWidget* parent, const QString& caption, const QString& directory,
                          std::string_view pipe_filter);
  // A file to save to; default_suffix (without dot) is appended when the
  // name has none. Empty when cancelled.
  static QString SaveFile(QWidget* parent, const QString& caption, const QString& directory,
                          std::string_view pipe_filter, const QString& default_suffix);
  // An existing folder; empty when cancelled.
  static QString Folder(QWidget* parent, const QString& caption, const QString& directory);

  // Test seam: the next dialog is not shown and returns name (an empty name
  // stands for Cancel). The captions of the dialogs answered are recorded.
  static void SetNextFileName(const QString& name);
  // Test seam: with on, a dialog for which no name is waiting is cancelled
  // without being shown.
  static void SetCancelUnanswered(bool on);
  static QStringList TakeCaptions();
};

}  // namespace bookloom::studio
