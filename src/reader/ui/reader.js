// The reader's window: toolbar commands, contents tree, page frame, search,
// bookmarks, splash, about dialog and skin. Everything the book defines
// comes from the book's answer; what the reader remembers from the state
// answer (backend.js).
// This module starts it; the others hold one part each.
//
// The modules in layers. A module imports only modules listed below it, so
// imports run one way and never in a circle (the lint test checks that):
//
//   entry     reader.js      wires the others together and starts the reader
//   commands  keys.js        the keyboard shortcuts
//             toolbar.js     the toolbar and its commands
//             skin.js        the window drawn with the book's bitmaps
//             dialogs.js     splash, about dialog, end of reading
//   page      pages.js       the page on show: loads, history, night reading,
//                            text size, automatic scrolling
//   pane      pane.js        the pane beside the page and its tabs
//             print.js       printing a page or a group of pages
//             book_index.js  keywords, search and bookmarks
//   contents  tree_keys.js   the contents tree by keyboard
//             contents.js    the contents tree: nodes, focus, selection
//   frame     frame.js       the address the page frame shows
//             links.js       where the links of the pages lead
//             marks.js       marks in the page on show
//             live.js        a book rebuilt while it is read
//   tools     helpers.js  colours.js  modal.js  tip.js  node_pictures.js
//   state     shared.js      the book, what the reader remembers, the page
//                            on show, the contents nodes
//   backend   backend.js     the answers: the reader's server, or the files
//                            of a web book and the browser's storage
//             static_search.js  a web book's search, in the browser
//             skin_layout.js    a web book's skin layout
//
// file_view.js is no module: it shows a web book opened from the disk,
// where modules do not run.
//
// What a lower module calls above itself, this module hands it at the
// start: the frame's opener to links.js (setupLinks) and the reader's keys
// to pages.js (setPageKeys).
import { $, reader } from './shared.js';
import { isBookPath, memberUrl, post, t } from './helpers.js';
import { liveEvents, readerPath, request } from './backend.js';
import { buildToolbar, closeMoreMenu, onMenuKey } from './toolbar.js';
import { buildContents, locatePage } from './contents.js';
import { setupTreeKeys } from './tree_keys.js';
import { openLink, openUrl } from './frame.js';
import { onPageLoad, setNight, setPageKeys, updateHistoryButtons } from './pages.js';
import { buildTabs, setupSplitter, showPane, showView, watchWidth } from './pane.js';
import { addBookmark, exportBookmarks, importBookmarks, loadIndex, search } from './book_index.js';
import { findInPage, stepMark } from './marks.js';
import { closeAbout, showSplash } from './dialogs.js';
import { applyPalette, darkQuery } from './colours.js';
import { setupSkin } from './skin.js';
import { onKey } from './keys.js';
import { openOutside, setupLinks } from './links.js';
import { takeRebuiltPlace, watchRebuilds } from './live.js';
import { tipOn } from './tip.js';

// The open page tells the reader that it is still wanted; when every page
// is gone the reader ends a little later.
function keepAlive() {
  reader.live = liveEvents();
  watchRebuilds(reader.live);
}

async function showResume() {
  const last = reader.state.lastPage;
  if (!last) return;
  const lastKey = last.split('#')[0].toUpperCase();
  const start = reader.book.start && reader.book.start.page ? reader.book.start.page.toUpperCase() : '';
  const scroll = reader.state.view && Number.isInteger(reader.state.view.lastScroll) ? reader.state.view.lastScroll : 0;
  if (lastKey === start && last.indexOf('#') < 0 && scroll <= 0) return;
  // The caption of the page's node; the start page is not kept waiting.
  const node = await locatePage(last).catch(() => null);
  const link = $('#resume-link');
  link.textContent = t('Continue reading: %s', node ? node.entry.caption : last);
  link.href = memberUrl(last);
  link.addEventListener('click', (event) => {
    event.preventDefault();
    $('#resume').hidden = true;
    reader.pendingScroll = scroll > 0 ? scroll : null;
    openUrl(memberUrl(last));
  });
  $('#resume-close').addEventListener('click', () => { $('#resume').hidden = true; });
  $('#resume').hidden = false;
}

async function start() {
  const [bookResponse, stateResponse] = await Promise.all([request('book'), request('state')]);
  reader.book = await bookResponse.json();
  reader.state = await stateResponse.json();
  reader.texts = reader.book.texts || {};
  keepAlive();
  document.title = reader.book.title || '';
  document.documentElement.classList.toggle('flat-scroll', reader.book.options.flatScroll);
  document.body.classList.toggle('hot-track', reader.book.options.hotTrack);
  document.body.classList.toggle('no-buttons', !reader.book.options.showButtons);
  document.body.classList.toggle('show-selection', reader.book.options.showSelection);

  buildTabs({ contents: t('Contents'), search: t('Search'), index: t('Index'), bookmarks: t('Bookmarks') });
  $('#search-go').textContent = t('Find');
  $('#search').placeholder = t('Search');
  $('#bookmark-add').textContent = t('Add bookmark');
  for (const id of ['#about-close', '#resume-close']) {
    $(id).title = t('Close');
    $(id).setAttribute('aria-label', t('Close'));
  }
  $('#search').setAttribute('aria-label', t('Search'));
  $('#page').title = t('Page');
  $('#pane-tabs').setAttribute('aria-label', t('Contents'));
  $('#about-close').addEventListener('click', closeAbout);
  $('#about').addEventListener('click', (event) => { if (event.target === $('#about')) closeAbout(); });
  $('#search-form').addEventListener('submit', (event) => {
    event.preventDefault();
    clearTimeout(typing);
    search($('#search').value);
  });
  // Results as one types, after a short pause, the last word taken as the
  // start of one.
  let typing = null;
  $('#search').addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(() => search($('#search').value, { typing: true }), 150);
  });
  $('#search-help').textContent = t('"a phrase", a OR b, -word, title:word');
  $('#search-more').textContent = t('More results');
  $('#search-more').addEventListener('click', () => search('', { more: true }));
  $('#find').placeholder = t('Find in page');
  $('#find').setAttribute('aria-label', t('Find in page'));
  $('#find-previous').textContent = '\u2191';
  $('#find-previous').title = t('Previous match');
  $('#find-previous').setAttribute('aria-label', t('Previous match'));
  $('#find-next').textContent = '\u2193';
  $('#find-next').title = t('Next match');
  $('#find-next').setAttribute('aria-label', t('Next match'));
  let finding = null;
  let found = '';
  $('#find').addEventListener('input', () => {
    clearTimeout(finding);
    finding = setTimeout(() => { found = $('#find').value; findInPage(found); }, 150);
  });
  $('#find-form').addEventListener('submit', (event) => {
    event.preventDefault();
    clearTimeout(finding);
    if ($('#find').value !== found) {
      found = $('#find').value;
      findInPage(found);
    } else {
      stepMark(1);
    }
  });
  $('#find-previous').addEventListener('click', () => stepMark(-1));
  $('#bookmark-add').addEventListener('click', addBookmark);
  $('#bookmark-export').textContent = t('Export');
  $('#bookmark-export').addEventListener('click', exportBookmarks);
  $('#bookmark-import').textContent = t('Import');
  $('#bookmark-import').addEventListener('click', () => $('#bookmark-file').click());
  $('#bookmark-file').addEventListener('change', async () => {
    const file = $('#bookmark-file').files[0];
    $('#bookmark-file').value = '';
    if (file) await importBookmarks(file);
  });
  const nightButton = $('#night');
  nightButton.title = `${t('Night reading')} (Alt+N)`;
  nightButton.setAttribute('aria-label', t('Night reading'));
  nightButton.addEventListener('click', () => {
    setNight(!reader.night);
    post('state', { view: { night: reader.night ? 1 : 0 } }).catch(() => {});
  });
  $('#more-menu').addEventListener('keydown', onMenuKey);
  document.addEventListener('click', (event) => {
    if (!$('#more-menu').hidden && !event.target.closest('#more-menu')) closeMoreMenu();
  });
  $('#pane-tabs').addEventListener('keydown', (event) => {
    const tabs = [...document.querySelectorAll('.tab:not([hidden])')];
    const at = tabs.indexOf(document.activeElement);
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (!step || at < 0) return;
    event.preventDefault();
    const next = tabs[(at + step + tabs.length) % tabs.length];
    showView(next.dataset.view, false);
    next.focus();
  });
  window.addEventListener('message', (event) => {
    if (event.origin === location.origin && event.data && event.data.bookloom === 'close-about') closeAbout();
  });
  document.addEventListener('keydown', onKey);
  setPageKeys(onKey);

  applyPalette();
  darkQuery.addEventListener('change', () => { if (!reader.book.skin) applyPalette(); });
  buildToolbar();
  setupSplitter();
  reader.paneWanted = reader.book.options.showContents;
  showPane(reader.book.options.showContents);
  watchWidth();
  setNight(!!(reader.state.view && reader.state.view.night));
  showView('contents', false);
  if (reader.book.show.statusBar) {
    $('#status1').textContent = reader.book.product || '';
    $('#status2').textContent = reader.book.copyright || '';
    $('#statusbar').hidden = false;
  }
  $('#page').addEventListener('load', onPageLoad);
  setupLinks(openUrl);
  $('#logo').addEventListener('click', (event) => {
    event.preventDefault();
    if ($('#logo').href) openOutside($('#logo').href);
  });
  updateHistoryButtons();
  await setupSkin();
  // Back from a rebuild of the book: no splash, no offer to go on reading,
  // the page where it was.
  const rebuilt = takeRebuiltPlace();
  if (!rebuilt) showSplash();
  // A page of the book opened as a window of its own comes here as
  // "/?page=ADDRESS": the reader opens with it.
  const asked = new URLSearchParams(location.search).get('page');
  if (location.search) window.history.replaceState(null, '', readerPath);
  // The first page is asked for before the contents; the search index is
  // built once it is on show.
  const shown = () => {
    post('shown', {}).catch(() => {});
    loadIndex();
  };
  let loading = false;
  if (asked && isBookPath(asked)) {
    loading = true;
    if (rebuilt && rebuilt.scroll > 0) reader.pendingScroll = rebuilt.scroll;
    openUrl(asked);
  } else if (reader.book.start) {
    reader.startLoad = !reader.book.start.external && !reader.book.start.missing;
    loading = reader.startLoad;
    openLink(reader.book.start);
  }
  if (loading) $('#page').addEventListener('load', shown, { once: true });
  else shown();
  setupTreeKeys();
  const contents = buildContents();
  // A caption cut off by the pane shows in full on keyboard focus, over
  // itself (the mouse has the row's tooltip).
  const captionOf = (item) => item.querySelector(':scope > .row > .caption');
  tipOn($('#contents'), '[role="treeitem"]', (item) => captionOf(item).textContent,
    (item) => captionOf(item).scrollWidth > captionOf(item).clientWidth, { anchor: captionOf, over: true });
  if (!rebuilt) showResume();
  await contents;
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  document.body.textContent = String(error);
});
