#pragma once
// What the reader remembers of a book between runs: its bookmarks, the last
// page read, the text size and a few numbers of its view, in state.json in the book's own folder of the
// user's data folder ($XDG_DATA_HOME or ~/.local/share, %APPDATA% on
// Windows, then bookloom-reader/<book id>/). Written atomically after every
// change (a change that cannot be written is kept and said so), so that neither a crash nor another port or browser loses it. Each
// change is made to what the file holds at that moment, under a lock on
// "state.lock" beside it, so that two readers of the same book at once keep
// each other's changes.
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bookloom::reader {

struct Bookmark {
  std::string page;   // member name, "#fragment" allowed
  std::string title;  // as shown in the list
};

// The reader's data folder (without a trailing separator), from the
// environment; empty when neither the data folder variable nor HOME is set.
std::string ReaderDataFolder();
// Creates folder and its missing parents, each one for the user alone, and
// makes folder and its parent (the reader's own folders) the user's alone.
void CreateReaderFolders(const std::string& folder);

class ReaderState {
 public:
  static constexpr std::size_t kMaxBookmarks = 500;
  // The text size steps the reader keeps, either way from the book's own.
  static constexpr int kMinFontStep = -10;
  static constexpr int kMaxFontStep = 10;

  // file: the state.json to read and write (its folder is created on the
  // first write); empty keeps the state in memory only. A missing or damaged
  // file starts empty.
  explicit ReaderState(std::string file);

  // Small numbers of the reader's view kept with the book: the scroll
  // position of the last page read, the contents pane's width, the night
  // switch. Only these keys are kept.
  static constexpr std::array<std::string_view, 3> kViewKeys{"lastScroll", "contentsWidth", "night"};

  std::vector<Bookmark> Bookmarks() const;
  std::string LastPage() const;
  int FontStep() const;

  // Adds a bookmark (an existing one for the same page keeps its place and
  // takes the new title); false when the list is full.
  bool AddBookmark(Bookmark bookmark);
  // False when there was none for the page.
  bool RemoveBookmark(std::string_view page);
  bool RenameBookmark(std::string_view page, std::string title);
  // Moves the bookmark of page to position index (clamped); false when there
  // is none for the page.
  bool MoveBookmark(std::string_view page, std::size_t index);
  // False for a key that is not one of kViewKeys.
  bool SetViewValue(std::string_view key, int value);
  void SetLastPage(std::string page);
  void SetFontStep(int step);

  // The state as the interface shows it; while a change could not be
  // written it carries "unsaved" with the reason.
  nlohmann::json ToJson() const;
  // Why the last change could not be written; empty when the file holds
  // every change. A change that could not be written stays in memory and is
  // written with the next change that can be.
  std::string SaveError() const;

 private:
  // Replaces the state by the file's; false (and the state kept) when the
  // file is missing or damaged.
  bool ReadFileLocked();
  // Under the file lock: takes up the file's state, applies change (which
  // says whether it changed anything) and saves when it did. Returns what
  // change returned.
  template <class Change>
  bool Update(Change change);
  nlohmann::json JsonLocked() const;
  // Writes the state; the reason when it cannot be written, else empty.
  std::string SaveLocked() const;

  std::string file_;
  mutable std::mutex mutex_;
  std::vector<Bookmark> bookmarks_;
  std::string last_page_;
  int font_step_ = 0;
  std::map<std::string, int, std::less<>> view_;
  // Changes made since the file last took one, in their order: each is made
  // again on what the file holds until a save succeeds.
  std::vector<std::function<bool()>> unsaved_;
  std::string save_error_;
};

}  // namespace bookloom::reader
