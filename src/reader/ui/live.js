// A book that is rebuilt while it is read (bookloom serve): the reader tells
// the open page on its event stream, and the page reloads where it was. A
// rebuild that failed is shown above the page until the next one works.
import { $ } from './shared.js';
import { isBookPath, t } from './helpers.js';
import { readerPath } from './backend.js';

const kPlace = 'bookloom-rebuilt-place';

// The page and scroll position the reader had before it reloaded for a
// rebuilt book; nothing for an ordinary start.
export function takeRebuiltPlace() {
  const saved = sessionStorage.getItem(kPlace);
  if (!saved) return null;
  sessionStorage.removeItem(kPlace);
  try {
    return JSON.parse(saved);
  } catch {
    return null;
  }
}

function showBuildError(text) {
  const banner = $('#build-error');
  banner.querySelector('h2').textContent = t('The book could not be rebuilt; the last good one is shown.');
  banner.querySelector('pre').textContent = text;
  banner.hidden = !text;
}

function reloadAtPlace() {
  let page = null;
  let scroll = 0;
  try {
    const view = $('#page').contentWindow;
    page = view.location.pathname + view.location.search + view.location.hash;
    scroll = Math.round(view.scrollY);
  } catch {
    // A page of another origin: start at the book's own start.
  }
  sessionStorage.setItem(kPlace, JSON.stringify({ scroll }));
  location.replace(page && isBookPath(page) ? `${readerPath}?page=${encodeURIComponent(page)}` : readerPath);
}

export function watchRebuilds(source) {
  if (!source) return;  // a web book is never rebuilt
  source.addEventListener('book', (event) => {
    let info = {};
    try {
      info = JSON.parse(event.data);
    } catch {
      return;
    }
    if (info.rebuilt) reloadAtPlace();
    else showBuildError(info.error || '');
  });
}
