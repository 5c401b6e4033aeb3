#include "studio/widgets/qt_text.h"

#include "core/platform/codepage.h"

namespace bookloom::studio {

QString FromRecord(std::string_view record) { return FromUtf8(RecordToUtf8(record)); }

std::string ToRecord(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToRecord(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace bookloom::studio
