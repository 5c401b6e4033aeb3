#include "studio/widgets/error_display.h"

#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

QString ErrorDisplayText(std::string_view message) {
  QString text = FromRecord(message);
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}

void ShowError(QWidget* parent, const std::exception& error) {
  MessageBox::Show(parent, QMessageBox::Critical, kApplicationTitle, ErrorDisplayText(error.what()));
}

}  // namespace bookloom::studio
