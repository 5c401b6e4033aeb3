#include "studio/widgets/ui_text.h"

#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

namespace {

InterfaceTexts& Current() {
  static InterfaceTexts texts = InterfaceTexts::English();
  return texts;
}

}  // namespace

void SetUiTexts(const InterfaceTexts& texts) { Current() = texts; }

const InterfaceTexts& UiTexts() { return Current(); }

QString UiText(const char* english) { return FromUtf8(Current().Lookup(TextSection::kString, english)); }

QString UiMessage(const char* english) { return FromUtf8(Current().Lookup(TextSection::kDlg, english)); }

}  // namespace bookloom::studio
