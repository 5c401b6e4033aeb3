#pragma once
// The page a browser is started on: a file only the user can read that sends
// the browser on to the book's first address. The address carries a
// one-time secret; naming the file instead keeps that secret off every
// command line, where any user of the machine could read it.
#include <mutex>
#include <string>

#include "reader/platform.h"

namespace bookloom::reader {

class LaunchPage {
 public:
  // Raises bookloom::Error when the file cannot be made.
  explicit LaunchPage(const std::string& url);
  ~LaunchPage();
  LaunchPage(const LaunchPage&) = delete;
  LaunchPage& operator=(const LaunchPage&) = delete;

  // The file:// address to start the browser on.
  const std::string& FileUrl() const { return file_url_; }
  const std::string& Path() const { return file_.path; }
  // Takes the file away (once the address was used); from any thread, as
  // often as wanted.
  void Remove();

 private:
  std::mutex mutex_;
  PrivateFile file_;
  std::string file_url_;
  bool removed_ = false;
};

// The text of the page: it goes on to url at once, by script and, without
// script, by a refresh.
std::string LaunchPageText(const std::string& url);

}  // namespace bookloom::reader
