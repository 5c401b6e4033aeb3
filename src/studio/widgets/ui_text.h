#pragma once
// The studio's own texts (labels, tooltips, accessible names, messages) in
// the interface language. Each is keyed by its English text in the language
// file, in section String (what the window shows) or DLG (messages); a text
// the file does not have stays English.
#include <QString>

#include "core/language/interface_texts.h"

namespace bookloom::studio {

// The interface language in use; the main window sets it whenever it
// applies a language.
void SetUiTexts(const InterfaceTexts& texts);
const InterfaceTexts& UiTexts();

// A caption, tooltip or accessible name (section String).
QString UiText(const char* english);
// A message text (section DLG).
QString UiMessage(const char* english);

}  // namespace bookloom::studio
