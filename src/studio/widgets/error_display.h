#pragma once
// The standard error display: an error that ends a user's command is shown
// once, in a message box captioned with the application title and an error
// icon, and the window goes on with the state the command left.
#include <QString>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "core/platform/error.h"

class QWidget;

namespace bookloom::studio {

// The application title the error box is captioned with.
inline constexpr char kApplicationTitle[] = "Bookloom Studio";

// The text an error box shows for message (record bytes): a full stop is
// added when the last character is above "." in the character order.
QString ErrorDisplayText(std::string_view message);

// Gives the text of a core error in the interface language, or an empty
// text when the language has none for it.
using ErrorTranslator = std::function<QString(const Error& error)>;
void SetErrorTranslator(ErrorTranslator translator);

// Shows error in the standard error box.
void ShowError(QWidget* parent, const std::exception& error);

// Runs command; an exception it raises is shown by ShowError and goes no
// further. Returns whether command ran to its end.
template <typename Command>
bool Guarded(QWidget* parent, Command&& command) {
  try {
    std::forward<Command>(command)();
    return true;
  } catch (const std::exception& error) {
    ShowError(parent, error);
  }
  return false;
}

}  // namespace bookloom::studio
