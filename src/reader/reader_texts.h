#pragma once
// The reader's own interface texts. Each key is its English text, as in the
// tool's language files: the [language] section of "language.ini" may
// translate any of them, and a missing or empty entry keeps the English.
// The UI receives the whole table, translated, from /api/book and looks texts
// up by these keys only (a unit test checks that every key the UI asks for is
// listed here).
#include <array>
#include <string_view>

namespace bookloom::reader {

inline constexpr auto kReaderTextKeys = std::to_array<std::string_view>({
    "Contents",
    "Search",
    "Find",
    "Searching...",
    "No pages found",
    "Pages found: %d",
    "More results",
    "\"a phrase\", a OR b, -word, title:word",
    "Find in page",
    "Previous match",
    "Next match",
    "No matches in this page",
    "%d of %d",
    "Bookmarks",
    "Add bookmark",
    "Remove",
    "No bookmarks yet",
    "About",
    "Close",
    "Maximize",
    "Restore",
    "Page not found",
    "This page is not part of the book: %s",
    "The book is closed. You may close this window.",
    "Text size: %d%%",
    "Automatic scrolling on",
    "Automatic scrolling off",
    "Fullscreen is not available",
    "Open in a new window",
    "Continue reading: %s",
    "The book could not be rebuilt; the last good one is shown.",
    "Page",
    "Back",
    "Forward",
    "Up",
    "Down",
    "Stop",
    "Refresh",
    "Home",
    "Font",
    "Bookmark",
    "Fullscreen",
    "Scroll",
    "Print",
    "Exit",
    "Previous page",
    "Next page",
    "Home page",
    "Text size",
    "Show or hide the contents",
    "Full screen",
    "Automatic scrolling",
    "More commands",
    "Night reading",
    "Resize the contents",
    "Rename",
    "Move up",
    "Move down",
    "Export",
    "Import",
    "This file holds no bookmarks",
    "Bookmarks imported: %d",
    "Bookmarks cannot be saved (%s); they are kept while the reader runs",
    "Bookmarks saved",
    "The book is damaged",
    "This part of the book cannot be read: %s",
    "(the search stopped early; a narrower search finds more)",
    "Index",
    "Matches: %d",
    "Opening in your browser: %s",
    "This address cannot be opened: %s",
    "A page tried to open %s",
    "Print %d pages?",
    "Gathering pages: %d of %d",
    "Cancel",
    "Printing cancelled",
});

// The key of "language.ini" that names the code page of its texts (and of the
// book's texts that are not UTF-8).
inline constexpr std::string_view kCodepageKey = "Codepage";

}  // namespace bookloom::reader
