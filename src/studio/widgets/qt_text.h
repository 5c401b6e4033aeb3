#pragma once
// The one pair of conversions between the core's record text (bytes in the
// record encoding) and Qt's Unicode strings, and between native paths and
// QString.
#include <QString>
#include <string>
#include <string_view>

namespace bookloom::studio {

// Record bytes (settings, captions, links, paths) for display.
QString FromRecord(std::string_view record);
// Text typed by the user into record bytes; raises a bookloom::Error naming
// the text when it cannot be written in the record encoding.
std::string ToRecord(const QString& text);

// UTF-8 text of the core (interface texts) for display.
inline QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace bookloom::studio
