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

void CreateReaderFolders(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == kNativeSeparator) path.pop_back();
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != kNativeSeparator) continue;
    const std::string level = path.substr(0, at);
    if (!DirectoryExists(level)) CreatePrivateFolder(level);
  }
  const std::string parent = DirectoryPart(path);
  if (parent.size() > 1) CreatePrivateFolder(parent.substr(0, parent.size() - 1));
  CreatePrivateFolder(path);
}

std::string ReaderDataFolder() {
  std::string base = UserDataFolder();
  if (base.empty()) return {};
  while (base.size() > 1 && base.back() == kNativeSeparator) base.pop_back();
  return base + kNativeSeparator + "bookloom-reader";
}

ReaderState::ReaderState(std::string file) : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  ReadFileLocked();
}

bool ReaderState::ReadFileLocked() {
  if (file_.empty() || !FileExists(file_)) return false;
  std::vector<Bookmark> bookmarks;
  std::string last_page;
  int font_step = 0;
  std::map<std::string, int, std::less<>> view;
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
          if (!page || page->empty() || bookmarks.size() >= kMaxBookmarks) continue;
          bookmarks.push_back({std::move(*page), string_at(item, "title").value_or(std::string())});
        }
      }
      if (auto page = string_at(json, "lastPage")) last_page = std::move(*page);
      if (const auto numbers = json.find("view"); numbers != json.end() && numbers->is_object()) {
        for (const std::string_view key : kViewKeys) {
          const auto it = numbers->find(key);
          if (it != numbers->end() && it->is_number_integer())
            view[std::string(key)] = static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), -1000000000, 1000000000));
        }
      }
      if (const auto step = json.find("fontStep"); step != json.end() && step->is_number_integer())
        font_step = static_cast<int>(std::clamp<std::int64_t>(step->get<std::int64_t>(), kMinFontStep, kMaxFontStep));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s is damaged and starts afresh (%s)\n", ProgramName().c_str(), file_.c_str(), error.what());
    return false;
  }
  bookmarks_ = std::move(bookmarks);
  last_page_ = std::move(last_page);
  font_step_ = font_step;
  view_ = std::move(view);
  return true;
}

template <class Change>
bool ReaderState::Update(Change change) {
  std::lock_guard lock(mutex_);
  if (file_.empty()) return change();
  std::optional<FileLock> file_lock;
  try {
    CreateReaderFolders(DirectoryPart(file_));
    file_lock.emplace(DirectoryPart(file_) + "state.lock");
  } catch (const std::exception&) {
    // Saving reports the folder that cannot be made.
  }
  ReadFileLocked();
  // What the file could not take yet is made again on what it now holds;
  // every change is one that can be made twice.
  for (const auto& earlier : unsaved_) earlier();
  const bool changed = change();
  if (!changed && unsaved_.empty()) return false;
  std::string error = SaveLocked();
  if (error.empty()) {
    unsaved_.clear();
  } else if (changed) {
    unsaved_.push_back(change);
  }
  save_error_ = std::move(error);
  return changed;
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
  return Update([this, bookmark = std::move(bookmark)] {
    for (Bookmark& existing : bookmarks_) {
      if (existing.page == bookmark.page) {
        existing.title = bookmark.title;
        return true;
      }
    }
    if (bookmarks_.size() >= kMaxBookmarks) return false;
    bookmarks_.push_back(bookmark);
    return true;
  });
}

bool ReaderState::RemoveBookmark(std::string_view page_name) {
  return Update([this, page = std::string(page_name)] {
    const auto before = bookmarks_.size();
    std::erase_if(bookmarks_, [&](const Bookmark& b) { return b.page == page; });
    return bookmarks_.size() != before;
  });
}

bool ReaderState::RenameBookmark(std::string_view page_name, std::string title) {
  return Update([this, page = std::string(page_name), title = std::move(title)] {
    for (Bookmark& b : bookmarks_) {
      if (b.page != page) continue;
      b.title = title;
      return true;
    }
    return false;
  });
}

bool ReaderState::MoveBookmark(std::string_view page_name, std::size_t index) {
  return Update([this, page = std::string(page_name), index] {
    const auto it = std::find_if(bookmarks_.begin(), bookmarks_.end(), [&](const Bookmark& b) { return b.page == page; });
    if (it == bookmarks_.end()) return false;
    Bookmark moved = std::move(*it);
    bookmarks_.erase(it);
    bookmarks_.insert(bookmarks_.begin() + static_cast<std::ptrdiff_t>(std::min(index, bookmarks_.size())), std::move(moved));
    return true;
  });
}

bool ReaderState::SetViewValue(std::string_view key, int value) {
  if (std::find(kViewKeys.begin(), kViewKeys.end(), key) == kViewKeys.end()) return false;
  Update([this, key = std::string(key), value] {
    const auto it = view_.find(key);
    if (it != view_.end() && it->second == value) return false;
    view_[key] = value;
    return true;
  });
  return true;
}

void ReaderState::SetLastPage(std::string page) {
  Update([this, page = std::move(page)] {
    if (page == last_page_) return false;
    last_page_ = page;
    return true;
  });
}

void ReaderState::SetFontStep(int step) {
  Update([this, step] {
    if (step == font_step_) return false;
    font_step_ = step;
    return true;
  });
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
  nlohmann::json json = {{"bookmarks", bookmarks}, {"lastPage", last_page_}, {"fontStep", font_step_}, {"view", view}};
  if (!save_error_.empty()) json["unsaved"] = save_error_;
  return json;
}

std::string ReaderState::SaveError() const {
  std::lock_guard lock(mutex_);
  return save_error_;
}

std::string ReaderState::SaveLocked() const {
  if (file_.empty()) return {};
  const nlohmann::json json = JsonLocked();
  try {
    CreateReaderFolders(DirectoryPart(file_));
    // Invalid UTF-8 is replaced rather than refused: a page name must never
    // make saving fail.
    // What was read is the reader's business alone; the file keeps its
    // mode when it is replaced.
    MakePrivateFile(file_);
    WriteFileBytes(file_, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: cannot save %s (%s)\n", ProgramName().c_str(), file_.c_str(), error.what());
    const auto* failure = dynamic_cast<const Error*>(&error);
    return failure != nullptr ? MessageWithReason(*failure) : std::string(error.what());
  }
  return {};
}

}  // namespace bookloom::reader
