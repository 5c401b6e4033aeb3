#pragma once
// The browser of the about-dialog previews. It shows local HTML pages and
// reports, through closeRequested(), the two ways a page may ask to end the
// preview: a link to the about folder's "CLOSE" address (compared without
// regard to case, never loaded) and the page's own window.close(). It has no
// context menu; it either swallows every key accelerator (the plain preview)
// or leaves the keys alone (the skinned one).
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace bookloom::studio {

class PreviewPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit PreviewPage(QObject* parent = nullptr);

  // The about folder as a native path ending in the separator; navigating to
  // this folder followed by "CLOSE" ends the preview. Empty: no such address.
  void SetAboutFolder(const QString& about_folder) { about_folder_ = about_folder; }
  const QString& AboutFolder() const { return about_folder_; }

  // True when `url` names the about folder's close address.
  bool IsCloseAddress(const QUrl& url) const;

 signals:
  void closeRequested();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  QString about_folder_;
};

class PreviewBrowser : public QWebEngineView {
  Q_OBJECT
 public:
  enum class Keys { kPassed, kSwallowed };

  explicit PreviewBrowser(Keys keys, QWidget* parent = nullptr);

  PreviewPage* PreviewPageOf() const { return page_; }
  void SetAboutFolder(const QString& about_folder) { page_->SetAboutFolder(about_folder); }

  // Shows a native file path (or an address such as "about:blank"). A path to
  // the close address ends the preview at once, as a link to it would.
  void NavigateTo(const QString& native_path_or_address);

 signals:
  // The page asked to close the preview window, or Escape was pressed.
  void closeRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PreviewPage* page_;
  Keys keys_;
};

}  // namespace bookloom::studio
