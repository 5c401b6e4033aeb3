#include "studio/widgets/ui_text.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <vector>

#include "studio/widgets/qt_text.h"

namespace bookloom::studio {

namespace {

InterfaceTexts& Current() {
  static InterfaceTexts texts = InterfaceTexts::English();
  return texts;
}

struct Binding {
  QPointer<QObject> target;
  QByteArray property;
  QByteArray english;
  QStringList args;
};

std::vector<Binding>& Bindings() {
  static std::vector<Binding> bindings;
  return bindings;
}

void Apply(const Binding& binding) {
  QString text = UiText(binding.english.constData());
  for (const QString& arg : binding.args) text = text.arg(UiText(arg.toUtf8().constData()));
  binding.target->setProperty(binding.property.constData(), text);
}

}  // namespace

void BindUiText(QObject* target, const char* property, const char* english, const QStringList& args) {
  auto& bindings = Bindings();
  for (Binding& binding : bindings) {
    if (binding.target == target && binding.property == property) {
      binding.english = english;
      binding.args = args;
      Apply(binding);
      return;
    }
  }
  bindings.push_back({target, property, english, args});
  Apply(bindings.back());
}

void RefreshUiTexts() {
  auto& bindings = Bindings();
  std::erase_if(bindings, [](const Binding& binding) { return binding.target.isNull(); });
  for (const Binding& binding : bindings) Apply(binding);
}

void ShowScanCaption(QObject* button, const QString& initial) {
  button->setProperty("initialCaption", initial);
  const QString text = button->property("tag").toInt() == 1 ? UiText("Stop")
                       : button->property("scanned").toBool() ? UiText("Reload")
                                                              : initial;
  button->setProperty("text", text);
}

void SetUiTexts(const InterfaceTexts& texts) { Current() = texts; }

const InterfaceTexts& UiTexts() { return Current(); }

QString UiText(const char* english) { return FromUtf8(Current().Lookup(TextSection::kString, english)); }

QString UiMessage(const char* english) { return FromUtf8(Current().Lookup(TextSection::kDlg, english)); }

}  // namespace bookloom::studio
