// What the reader's modules share: the book, what the reader remembers, the
// page on show and the contents nodes. The values one module sets and others
// read are fields of reader. The bottom layer: this module imports nothing.

export const $ = (selector) => document.querySelector(selector);
export const FONT_STEPS = [100, 115, 130, 150, 85];
export const SCROLL_INTERVAL_MS = 30;

export const reader = {
  book: null,
  texts: {},
  state: { bookmarks: [], lastPage: '', fontStep: 0, view: {} },
  // The page the reader opens by itself at the start is not a page read:
  // only pages the reader goes to are remembered.
  startLoad: false,
  recording: false,       // the page on show is remembered, with its scroll position
  pendingScroll: null,    // where "Continue reading" puts the next page
  night: false,
  selected: null,
  pendingMarks: null,     // the search whose matches the next page shown marks: { query, prefix, page }
  scrollTimer: null,
  currentPage: '',        // member name of the page on show, with its fragment
  paneWanted: false,      // the pane is wanted shown (a narrow window may hide it)
  groupChosen: null,      // the contents group chosen to print
  live: null,             // the event stream that tells the reader it is still wanted
};
export const nodes = [];            // contents nodes made so far, the top level first
export const history = { list: [], index: -1, moving: false };
