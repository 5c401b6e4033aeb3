// The page frame: opening pages, history, scrolling and what is remembered
// of them.
import { $, FONT_STEPS, SCROLL_INTERVAL_MS, history, reader } from './shared.js';
import { memberOfPath, pageDocument, pageWindow, post, say, setCommandState, t } from './helpers.js';
import { watchLinks } from './links.js';
import { openLink } from './frame.js';
import { locatePage, selectNode, syncContents } from './contents.js';
import { showPane } from './pane.js';
import { markSearch } from './marks.js';
import { applyPalette, luminance, paintMissing, parseColour } from './colours.js';

// The reader's own keys, taken in every page shown too (reader.js gives
// them: they reach every command).
let onPageKey = () => {};
export function setPageKeys(handler) {
  onPageKey = handler;
}

export function onPageLoad() {
  const doc = pageDocument();
  let path = '';
  let hash = '';
  try {
    const location = pageWindow().location;
    path = location.pathname;
    hash = location.hash;
  } catch { /* another site */ }
  const member = memberOfPath(path);
  const address = path + hash;
  if (member) {
    if (history.moving) {
      history.moving = false;
    } else if (history.list[history.index] !== address) {
      history.list.splice(history.index + 1);
      history.list.push(address);
      history.index = history.list.length - 1;
    }
    reader.currentPage = member + hash;
    if (reader.groupChosen && !(reader.groupChosen.entry.link && reader.groupChosen.entry.link.page === member)) reader.groupChosen = null;
    if (reader.book.options.autoSync) syncContents(member);
    reader.recording = !reader.startLoad;
    if (reader.recording) {
      reader.state.lastPage = reader.currentPage;
      post('state', { lastPage: reader.currentPage, view: { lastScroll: reader.pendingScroll || 0 } }).catch(() => {});
    }
  }
  reader.startLoad = false;
  updateHistoryButtons();
  showTitle(doc, member);
  if (doc && doc.querySelector('meta[name="bookloom-missing"]')) prepareMissing(doc);
  if (doc) prepareDocument(doc);
  if (doc && reader.pendingMarks) {
    markSearch(doc, reader.pendingMarks);
    reader.pendingMarks = null;
  }
  if (reader.pendingScroll !== null) {
    const y = reader.pendingScroll;
    reader.pendingScroll = null;
    try { pageWindow().scrollTo(0, y); } catch { /* another site */ }
  }
  if (document.body.classList.contains('narrow') && member) showPane(false);
}

// The window's title: "Page title - Book title".
// A page without a title of its own takes its node's caption, once the
// reader has told it.
let titleRun = 0;
function showTitle(doc, member) {
  const book = reader.book.title || '';
  const show = (title) => {
    document.title = title && title !== book ? (book ? `${title} - ${book}` : title) : book;
  };
  const run = ++titleRun;
  let title = '';
  try { title = (doc && doc.title) || ''; } catch { /* another site */ }
  title = title.replace(/\s+/g, ' ').trim();
  show(title);
  if (title || !member) return;
  locatePage(member).then((node) => {
    if (node && run === titleRun) show(node.entry.caption);
  }).catch(() => {});
}

// The server's page for an address that is not in the book: in the
// reader's colours, its button going back.
function prepareMissing(doc) {
  paintMissing(doc);
  const back = doc.getElementById('bookloom-back');
  if (!back) return;
  back.addEventListener('click', () => {
    if (history.index > 0) goHistory(-1);
    else openLink(reader.book.home && !reader.book.home.missing ? reader.book.home : reader.book.start);
  });
}

let scrollSave = null;
function onPageScroll() {
  if (!reader.recording) return;
  clearTimeout(scrollSave);
  scrollSave = setTimeout(() => {
    let y = 0;
    try { y = Math.round(pageWindow().scrollY); } catch { return; }
    post('state', { view: { lastScroll: y } }).catch(() => {});
  }, 400);
}

export function updateHistoryButtons() {
  setCommandState('back', { disabled: history.index <= 0 });
  setCommandState('forward', { disabled: history.index >= history.list.length - 1 });
}

export function goHistory(step) {
  const target = history.index + step;
  if (target < 0 || target >= history.list.length) return;
  history.index = target;
  history.moving = true;
  const frame = $('#page');
  try {
    frame.contentWindow.location.replace(history.list[target]);
  } catch {
    frame.src = history.list[target];
  }
  updateHistoryButtons();
}

// Opens the page of the contents before or after the page on show (the
// first page of the contents when the page on show has no node).
export async function goNeighbour(step) {
  let node = null;
  try {
    node = await locatePage(reader.currentPage || '', step);
  } catch {
    return;
  }
  if (!node) return;
  selectNode(node, true);
  openLink(node.entry.link);
}

// What the book allows inside its pages, and the reader's own keys.
function prepareDocument(doc) {
  const zoom = FONT_STEPS[((reader.state.fontStep % FONT_STEPS.length) + FONT_STEPS.length) % FONT_STEPS.length];
  if (doc.documentElement) doc.documentElement.style.zoom = `${zoom}%`;
  let style = doc.getElementById('bookloom-reader-style');
  if (!style && doc.documentElement) {
    style = doc.createElement('style');
    style.id = 'bookloom-reader-style';
    let css = 'mark.bookloom-mark{background:#ffe26a;color:inherit}';
    if (reader.book.options.flatScroll) {
      css += '::-webkit-scrollbar{width:10px;height:10px}::-webkit-scrollbar-thumb{background:#b9b9b9}' +
        '::-webkit-scrollbar-track{background:#ececec}';
    }
    if (!reader.book.options.copy) css += '*{user-select:none!important;-webkit-user-select:none!important}';
    style.textContent = css;
    (doc.head || doc.documentElement).append(style);
  }
  applyNight(doc);
  if (doc.bookloomPrepared) return;
  doc.bookloomPrepared = true;
  if (!reader.book.options.contextMenu) doc.addEventListener('contextmenu', (event) => event.preventDefault());
  if (!reader.book.options.copy) {
    for (const type of ['copy', 'cut', 'selectstart', 'dragstart']) {
      doc.addEventListener(type, (event) => event.preventDefault());
    }
  }
  doc.addEventListener('keydown', (event) => onPageKey(event));
  watchLinks(doc);
  try { doc.defaultView.addEventListener('scroll', onPageScroll, { passive: true }); } catch { /* gone */ }
  // A link to an anchor of the same page changes the page without a load.
  try { doc.defaultView.addEventListener('hashchange', () => onPageLoad()); } catch { /* gone */ }
}

// Night reading darkens a light page by inverting it, pictures turned back.
export function applyNight(doc) {
  const root = doc.documentElement;
  if (!root) return;
  let style = doc.getElementById('bookloom-night-style');
  if (!reader.night) {
    if (style) style.remove();
    return;
  }
  if (style) return;
  if (!isLightPage(doc)) return;
  style = doc.createElement('style');
  style.id = 'bookloom-night-style';
  // On screen only: paper is printed as the page is.
  style.textContent = '@media screen{html{filter:invert(0.92) hue-rotate(180deg);background:#fff}' +
    'img,video,picture,canvas,svg image,iframe,object,embed,[style*="background-image"]{filter:invert(1) hue-rotate(180deg)}}';
  (doc.head || root).append(style);
}

function isLightPage(doc) {
  const view = doc.defaultView;
  for (const node of [doc.body, doc.documentElement]) {
    if (!node || !view) continue;
    const colour = parseColour(view.getComputedStyle(node).backgroundColor);
    if (colour && colour[3] > 0) return luminance(colour) > 0.4;
  }
  return true; // no background of its own: the frame's white
}

export function setNight(on) {
  reader.night = on;
  const button = $('#night');
  button.setAttribute('aria-pressed', String(on));
  button.classList.toggle('on', on);
  const doc = pageDocument();
  if (doc) applyNight(doc);
  try {
    const about = document.querySelector('#about-frame');
    if (about && about.contentDocument) applyNight(about.contentDocument);
  } catch { /* another site */ }
  document.body.classList.toggle('night', on);
  applyPalette();
}

export function cycleFont() {
  reader.state.fontStep = (reader.state.fontStep + 1) % FONT_STEPS.length;
  const doc = pageDocument();
  if (doc) prepareDocument(doc);
  say(t('Text size: %d%%', FONT_STEPS[reader.state.fontStep]));
  post('state', { fontStep: reader.state.fontStep }).catch(() => {});
}

export function toggleScroll() {
  if (reader.scrollTimer) {
    clearInterval(reader.scrollTimer);
    reader.scrollTimer = null;
    say(t('Automatic scrolling off'));
  } else {
    reader.scrollTimer = setInterval(() => {
      try { pageWindow().scrollBy(0, 1); } catch { /* another site */ }
    }, SCROLL_INTERVAL_MS);
    say(t('Automatic scrolling on'));
  }
  setCommandState('scroll', { on: !!reader.scrollTimer });
}

export async function toggleFullscreen() {
  try {
    if (document.fullscreenElement) await document.exitFullscreen();
    else await document.documentElement.requestFullscreen();
  } catch {
    say(t('Fullscreen is not available'));
  }
}
