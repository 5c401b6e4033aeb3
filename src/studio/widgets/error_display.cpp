#include "studio/widgets/error_display.h"

#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

namespace {

ErrorTranslator& Translator() {
  static ErrorTranslator translator;
  return translator;
}

// The full-stop rule on a text already decoded.
QString WithFullStop(QString text) {
  if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
  return text;
}

}  // namespace

QString ErrorDisplayText(std::string_view message) { return WithFullStop(FromRecord(message)); }

void SetErrorTranslator(ErrorTranslator translator) { Translator() = std::move(translator); }

void ShowError(QWidget* parent, const std::exception& error) {
  QString text;
  if (const auto* core_error = dynamic_cast<const Error*>(&error); core_error != nullptr && Translator())
    text = Translator()(*core_error);
  if (text.isEmpty()) text = FromRecord(error.what());
  // The system's reason follows the fixed text, as on the command line.
  if (const auto* core_error = dynamic_cast<const Error*>(&error); core_error != nullptr && !core_error->reason().empty())
    text += ": " + QString::fromLocal8Bit(core_error->reason());
  MessageBox::Show(parent, QMessageBox::Critical, kApplicationTitle, WithFullStop(text));
}

}  // namespace bookloom::studio
