#include "studio/appearance/preview_browser.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace bookloom::studio {

namespace {

// A local path as the engine reports it back: absolute, with '/' separators.
QString NormalisedPath(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

// The engine honours window.close() only for windows a script opened (or
// that have shown a single page), while an about page closes the very
// dialog it is shown in. The page's close is therefore replaced by a
// message on the page's console, which the page object turns into the
// close request.
constexpr char kCloseMessage[] = "bookloom-preview:window.close";

QString CloseHookScript() {
  return QStringLiteral(
             "(function(){var ask=function(){console.info('%1');};"
             "try{Object.defineProperty(window,'close',{value:ask,configurable:true,writable:true});}"
             "catch(e){window.close=ask;}})();")
      .arg(QString::fromLatin1(kCloseMessage));
}

// Keys that act as commands of the browser rather than as typing.
bool IsAccelerator(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
  return key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F35;
}

}  // namespace

PreviewPage::PreviewPage(QObject* parent) : QWebEnginePage(parent) {
  QWebEngineScript hook;
  hook.setName(QStringLiteral("bookloom-close-hook"));
  hook.setSourceCode(CloseHookScript());
  hook.setInjectionPoint(QWebEngineScript::DocumentCreation);
  hook.setWorldId(QWebEngineScript::MainWorld);
  hook.setRunsOnSubFrames(false);  // only the page itself closes the dialog
  scripts().insert(hook);
  settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings()->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  // A close the engine does honour (a window a script opened) ends the preview too.
  connect(this, &QWebEnginePage::windowCloseRequested, this, &PreviewPage::closeRequested);
}

bool PreviewPage::IsCloseAddress(const QUrl& url) const {
  if (about_folder_.isEmpty() || !url.isLocalFile()) return false;
  const QString target = NormalisedPath(url.toLocalFile());
  const QString close = NormalisedPath(about_folder_ + QStringLiteral("CLOSE"));
  return target.compare(close, Qt::CaseInsensitive) == 0;
}

bool PreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (IsCloseAddress(url)) {
    emit closeRequested();
    return false;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
}

void PreviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int line, const QString& source) {
  if (message == QLatin1String(kCloseMessage)) {
    emit closeRequested();
    return;
  }
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

PreviewBrowser::PreviewBrowser(Keys keys, QWidget* parent)
    : QWebEngineView(parent), page_(new PreviewPage(this)), keys_(keys) {
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(page_, &PreviewPage::closeRequested, this, &PreviewBrowser::closeRequested);
}

void PreviewBrowser::NavigateTo(const QString& native_path_or_address) {
  QUrl url;
  if (native_path_or_address.contains(QStringLiteral("://")) ||
      native_path_or_address.startsWith(QStringLiteral("about:"))) {
    url = QUrl(native_path_or_address);
  } else {
    url = QUrl::fromLocalFile(QFileInfo(native_path_or_address).absoluteFilePath());
  }
  if (page_->IsCloseAddress(url)) {
    emit closeRequested();
    return;
  }
  setUrl(url);
}

void PreviewBrowser::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

bool PreviewBrowser::event(QEvent* event) {
  // The engine draws into a child widget that takes the keys and the mouse;
  // the filter goes on each such child as it arrives.
  if (event->type() == QEvent::ChildPolished) {
    if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) {
      child->removeEventFilter(this);
      child->installEventFilter(this);
    }
  }
  return QWebEngineView::event(event);
}

bool PreviewBrowser::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu:
      return true;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Escape closes the preview, as it closes any dialog, also while the
      // page has the keyboard.
      if (const auto* key = static_cast<QKeyEvent*>(event);
          key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (event->type() == QEvent::KeyPress) emit closeRequested();
        event->accept();
        return true;
      }
      if (keys_ == Keys::kSwallowed && IsAccelerator(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QWebEngineView::eventFilter(watched, event);
}

}  // namespace bookloom::studio
