#pragma once
// Opening the book's window: a Chromium-family browser in app mode when one
// is on PATH (or named by BOOKLOOM_BROWSER), with a profile folder of its
// own so that the end of its process is the end of the window; otherwise the
// desktop's default browser through xdg-open, started detached. On Windows
// (browser_win32.cpp) the app-mode browser is Edge or Chrome where they are
// installed, and the default browser is opened through the shell.
#ifndef _WIN32
#include <sys/types.h>
#endif

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bookloom::reader {

// The browsers tried on PATH, in order.
inline constexpr const char* kChromiumNames[] = {"chromium",       "chromium-browser", "google-chrome",
                                                 "google-chrome-stable", "microsoft-edge", "brave-browser"};

// An executable file: name itself when it holds a "/", else the first
// match on path (a PATH value). On Windows a name with "\", "/" or ":" is
// taken as it is, and PATH's folders (";" between them) are tried for name
// and name + ".exe".
std::optional<std::string> FindExecutable(const std::string& name, const std::string& path);

// The browser to run in app mode: BOOKLOOM_BROWSER when it names one, else
// the first of kChromiumNames on PATH (on Windows: Edge, else Chrome, where
// the shell's App Paths or the usual install folders have them).
std::optional<std::string> FindAppBrowser();

struct AppWindow {
  std::string url;
  std::string profile_folder;
  int width = 0;   // 0: the browser's choice
  int height = 0;
  bool maximized = false;
  bool no_sandbox = false;  // only when running as root, where Chromium refuses its sandbox
};

std::vector<std::string> AppBrowserArguments(const std::string& browser, const AppWindow& window);

// True when a graphical display is at hand (DISPLAY or WAYLAND_DISPLAY).
bool HaveDisplay();

// A browser process the reader started and waits for.
class BrowserProcess {
 public:
  BrowserProcess() = default;
  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  // Starts arguments[0] in a process group of its own; on_exit runs on a
  // watching thread when it ends. Raises bookloom::Error when it cannot start.
  void Start(const std::vector<std::string>& arguments, std::function<void()> on_exit);
  bool Running() const { return running_.load(); }
  // Ends the process group (SIGTERM, then SIGKILL after a grace time).
  void Terminate();

 private:
#ifdef _WIN32
  void* job_ = nullptr;  // the browser and every process it starts
  void* process_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
  std::atomic<bool> running_{false};
  std::thread watcher_;
};

// Runs xdg-open on url in a new session without waiting for it. False when
// it cannot be started.
bool OpenWithDesktop(const std::string& url);

}  // namespace bookloom::reader
