#include "reader/browser.h"

namespace bookloom::reader {

std::vector<std::string> AppBrowserArguments(const std::string& browser, const AppWindow& window) {
  std::vector<std::string> args{browser, "--app=" + window.url, "--user-data-dir=" + window.profile_folder,
                                "--no-first-run", "--no-default-browser-check"};
  if (window.width > 0 && window.height > 0)
    args.push_back("--window-size=" + std::to_string(window.width) + "," + std::to_string(window.height));
  if (window.maximized) args.emplace_back("--start-maximized");
  if (window.no_sandbox) args.emplace_back("--no-sandbox");
  return args;
}

}  // namespace bookloom::reader
