#include "reader/launch_page.h"

#include "reader/reader_app.h"

namespace bookloom::reader {

std::string LaunchPageText(const std::string& url) {
  // url is the reader's own address (digits, dots, a hexadecimal token):
  // nothing in it needs escaping in HTML or in a script's string.
  return "<!doctype html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta http-equiv=\"refresh\" content=\"0;url=" + url + "\">\n<title>Opening the book</title>\n"
         "<script>location.replace('" + url + "');</script>\n";
}

LaunchPage::LaunchPage(const std::string& url)
    : file_(WritePrivateFile("open-" + MakeToken().substr(0, 16) + ".html", LaunchPageText(url))),
      file_url_(FileUrlOf(file_.path)) {}

LaunchPage::~LaunchPage() { Remove(); }

void LaunchPage::Remove() {
  std::lock_guard lock(mutex_);
  if (removed_) return;
  removed_ = true;
  RemovePrivateFile(file_);
}

}  // namespace bookloom::reader
