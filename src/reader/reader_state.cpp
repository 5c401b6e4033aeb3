#include "reader/reader_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "reader/platform.h"
#include "reader/program_name.h"

namespace bookloom::reader {

namespace {

// Creates folder and its missing parents.
void CreateFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != kNativeSeparator) continue;
    CreateFolder(folder.substr(0, at));
  }
}

}  // namespace

std::string ReaderDataFolder() {
  std::string base = UserDataFolder();
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == kNativeSeparator) base.pop_back();
  return base + kNativeSeparator + "bookloom-reader";
}

ReaderState::ReaderState(std::string file) : file_(std::move(file)) {
  if (file_.empty() || !FileExists(file_)) return;
  try {
    const Bytes bytes = ReadFileBytes(file_);
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end());
    // Each entry is taken only when it has the kind it should; one that has
    // not is left out and costs none of the others.
    const auto string_at = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
      const auto it = object.find(key);
      if (it == object.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    if (json.is_object()) {
      if (const auto list = json.find("bookmarks"); list != json.end() && list->is_array()) {
        for (const auto& item : *list) {
          if (!item.is_object()) continue;
          auto page = string_at(item, "page");
          if (!page || page->empty() || bookmarks_.size() >= kMaxBookmarks) continue;
          bookmarks_.push_back({std::move(*page), string_at(item, "title").value_or(std::string())});
        }
      }
      if (auto page = string_at(json, "lastPage")) last_page_ = std::move(*page);
      if (const auto view = json.find("view"); view != json.end() && view->is_object()) {
        for (const std::string_view key : kViewKeys) {
          const auto it = view->find(key);
          if (it != view->end() && it->is_number_integer())
            view_[std::string(key)] = static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), -1000000000, 1000000000));
        }
      }
      if (const auto step = json.find("fontStep"); step != json.end() && step->is_number_integer())
        font_step_ = static_cast<int>(std::clamp<std::int64_t>(step->get<std::int64_t>(), kMinFontStep, kMaxFontStep));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s is damaged and starts afresh (%s)\n", ProgramName().c_str(), file_.c_str(), error.what());
    bookmarks_.clear();
    last_page_.clear();
    font_step_ = 0;
    view_.clear();
  }
}

std::vector<Bookmark> ReaderState::Bookmarks() const {
  std::lock_guard lock(mutex_);
  return bookmarks_;
}

std::string ReaderState::LastPage() const {
  std::lock_guard lock(mutex_);
  return last_page_;
}

int ReaderState::FontStep() const {
  std::lock_guard lock(mutex_);
  return font_step_;
}

bool ReaderState::AddBookmark(Bookmark bookmark) {
  std::lock_guard lock(mutex_);
  for (Bookmark& existing : bookmarks_) {
    if (existing.page == bookmark.page) {
      existing.title = std::move(bookmark.title);
      SaveLocked();
      return true;
    }
  }
  if (bookmarks_.size() >= kMaxBookmarks) return false;
  bookmarks_.push_back(std::move(bookmark));
  SaveLocked();
  return true;
}

bool ReaderState::RemoveBookmark(std::string_view page) {
  std::lock_guard lock(mutex_);
  const auto before = bookmarks_.size();
  std::erase_if(bookmarks_, [&](const Bookmark& b) { return b.page == page; });
  if (bookmarks_.size() == before) return false;
  SaveLocked();
  return true;
}

bool ReaderState::RenameBookmark(std::string_view page, std::string title) {
  std::lock_guard lock(mutex_);
  for (Bookmark& b : bookmarks_) {
    if (b.page != page) continue;
    b.title = std::move(title);
    SaveLocked();
    return true;
  }
  return false;
}

bool ReaderState::MoveBookmark(std::string_view page, std::size_t index) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(bookmarks_.begin(), bookmarks_.end(), [&](const Bookmark& b) { return b.page == page; });
  if (it == bookmarks_.end()) return false;
  Bookmark moved = std::move(*it);
  bookmarks_.erase(it);
  bookmarks_.insert(bookmarks_.begin() + static_cast<std::ptrdiff_t>(std::min(index, bookmarks_.size())), std::move(moved));
  SaveLocked();
  return true;
}

bool ReaderState::SetViewValue(std::string_view key, int value) {
  if (std::find(kViewKeys.begin(), kViewKeys.end(), key) == kViewKeys.end()) return false;
  std::lock_guard lock(mutex_);
  const auto it = view_.find(key);
  if (it != view_.end() && it->second == value) return true;
  view_[std::string(key)] = value;
  SaveLocked();
  return true;
}

void ReaderState::SetLastPage(std::string page) {
  std::lock_guard lock(mutex_);
  if (page == last_page_) return;
  last_page_ = std::move(page);
  SaveLocked();
}

void ReaderState::SetFontStep(int step) {
  std::lock_guard lock(mutex_);
  if (step == font_step_) return;
  font_step_ = step;
  SaveLocked();
}

nlohmann::json ReaderState::ToJson() const {
  std::lock_guard lock(mutex_);
  return JsonLocked();
}

nlohmann::json ReaderState::JsonLocked() const {
  nlohmann::json bookmarks = nlohmann::json::array();
  for (const Bookmark& b : bookmarks_) bookmarks.push_back({{"page", b.page}, {"title", b.title}});
  nlohmann::json view = nlohmann::json::object();
  for (const auto& [key, value] : view_) view[key] = value;
  return {{"bookmarks", bookmarks}, {"lastPage", last_page_}, {"fontStep", font_step_}, {"view", view}};
}

void ReaderState::SaveLocked() const {
  if (file_.empty()) return;
  const nlohmann::json json = JsonLocked();
  try {
    CreateFolders(DirectoryPart(file_));
    // Invalid UTF-8 is replaced rather than refused: a page name must never
    // make saving fail.
    WriteFileBytes(file_, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: cannot save %s (%s)\n", ProgramName().c_str(), file_.c_str(), error.what());
  }
}

}  // namespace bookloom::reader
