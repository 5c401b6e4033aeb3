// The book's window on Windows: Edge or Chrome in app mode when one is
// installed, else the default browser through the shell.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>

#include "core/platform/error.h"
#include "core/platform/win32_text.h"
#include "reader/browser.h"

namespace bookloom::reader {

namespace {

std::string Environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value == nullptr ? std::string() : Narrow(value);
}

bool IsFile(const std::string& path) {
  const DWORD a = ::GetFileAttributesW(Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path the shell's "App Paths" key records for program (msedge.exe,
// chrome.exe), for the user or for the machine.
std::optional<std::string> AppPath(const std::wstring& program) {
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + program;
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH * 2];
    DWORD size = sizeof value;
    if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) continue;
    std::string path = Narrow(value);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    if (IsFile(path)) return path;
  }
  return std::nullopt;
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// blank or a quote, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::optional<std::string> FindExecutable(const std::string& name, const std::string& path) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("\\/:") != std::string::npos) return IsFile(name) ? std::optional(name) : std::nullopt;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    for (const char* suffix : {"", ".exe"}) {
      const std::string candidate = folder + "\\" + name + suffix;
      if (IsFile(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindAppBrowser() {
  if (const std::string chosen = Environment(L"BOOKLOOM_BROWSER"); !chosen.empty()) {
    if (auto found = FindExecutable(chosen, Environment(L"PATH"))) return found;
  }
  // Edge comes with Windows 10 and later; Chrome where the user put it.
  for (const wchar_t* program : {L"msedge.exe", L"chrome.exe"})
    if (auto found = AppPath(program)) return found;
  const struct {
    const wchar_t* base;
    const char* rest;
  } places[] = {
      {L"ProgramFiles(x86)", "\\Microsoft\\Edge\\Application\\msedge.exe"},
      {L"ProgramFiles", "\\Microsoft\\Edge\\Application\\msedge.exe"},
      {L"LOCALAPPDATA", "\\Google\\Chrome\\Application\\chrome.exe"},
      {L"ProgramFiles", "\\Google\\Chrome\\Application\\chrome.exe"},
      {L"ProgramFiles(x86)", "\\Google\\Chrome\\Application\\chrome.exe"},
  };
  for (const auto& place : places) {
    const std::string base = Environment(place.base);
    if (!base.empty() && IsFile(base + place.rest)) return base + place.rest;
  }
  return std::nullopt;
}

// A desktop is always at hand where a Windows program runs for a user.
bool HaveDisplay() { return true; }

BrowserProcess::~BrowserProcess() {
  Terminate();
  if (watcher_.joinable()) watcher_.join();
  if (process_ != nullptr) ::CloseHandle(process_);
  if (job_ != nullptr) ::CloseHandle(job_);
}

void BrowserProcess::Start(const std::vector<std::string>& arguments, std::function<void()> on_exit) {
  std::wstring command;
  for (const std::string& a : arguments) command += (command.empty() ? L"" : L" ") + Quoted(Widen(a));
  // The browser's helpers join its job, so that ending the job ends them all.
  job_ = ::CreateJobObjectW(nullptr, nullptr);
  if (job_ != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info)) {
    throw Error("Cannot start " + arguments[0] + ": error " + std::to_string(::GetLastError()));
  }
  // Without a job (a job of ours inside one that forbids it, before
  // Windows 8) only the browser's own process can be ended.
  if (job_ != nullptr && !::AssignProcessToJobObject(job_, info.hProcess)) {
    ::CloseHandle(job_);
    job_ = nullptr;
  }
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  process_ = info.hProcess;
  running_ = true;
  watcher_ = std::thread([this, process = info.hProcess, on_exit = std::move(on_exit)] {
    ::WaitForSingleObject(process, INFINITE);
    running_ = false;
    if (on_exit) on_exit();
  });
}

void BrowserProcess::Terminate() {
  if (!running_) return;
  if (job_ != nullptr)
    ::TerminateJobObject(job_, 0);
  else
    ::TerminateProcess(process_, 0);
  ::WaitForSingleObject(process_, 3000);
  if (watcher_.joinable()) watcher_.join();
}

bool OpenWithDesktop(const std::string& url) {
  // The shell's handlers may use COM on the calling thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) ::CoUninitialize();
  return result > 32;
}

}  // namespace bookloom::reader
