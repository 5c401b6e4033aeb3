#pragma once
// The studio's own texts (labels, tooltips, accessible names, messages) in
// the interface language. Each is keyed by its English text in the language
// file, in section String (what the window shows) or DLG (messages); a text
// the file does not have stays English.
#include <QString>
#include <QStringList>

class QObject;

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

// The caption of a scan button: "Stop" while its scan runs (its "tag"
// property is 1), "Reload" once a scan has run (its "scanned" property),
// else initial.
void ShowScanCaption(QObject* button, const QString& initial);

// Sets the Qt property (for example "text", "toolTip", "accessibleName",
// "placeholderText", "windowTitle", "title") of target to UiText(english),
// with "%1", "%2", ... replaced by UiText of each of args, and sets it again
// whenever the interface language changes, for as long as target lives.
void BindUiText(QObject* target, const char* property, const char* english, const QStringList& args = {});
// Sets every bound text again (the main window calls it after SetUiTexts).
void RefreshUiTexts();

}  // namespace bookloom::studio
