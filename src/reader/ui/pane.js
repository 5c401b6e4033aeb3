// The pane beside the page: contents, search, index and bookmarks.
import { $, nodes, reader } from './shared.js';
import { post, t } from './helpers.js';
import { setCommandState } from './toolbar.js';
import { focused } from './tree_keys.js';
import { renderBookmarks } from './book_index.js';

export function showPane(shown) {
  $('#pane').hidden = !shown;
  $('#splitter').hidden = !shown;
  setCommandState('contents', { on: shown });
}

// Below this width of the window the contents pane lies over the page
// and opens and closes with the Contents command.
const NARROW_WIDTH = 600;

export function watchWidth() {
  let wasNarrow = null;
  new ResizeObserver(() => {
    const narrow = $('#app').getBoundingClientRect().width < NARROW_WIDTH;
    if (narrow === wasNarrow) return;
    wasNarrow = narrow;
    document.body.classList.toggle('narrow', narrow);
    if (narrow) showPane(false);
    else showPane(reader.paneWanted);
  }).observe($('#app'));
}

export function togglePane() {
  const shown = $('#pane').hidden;
  if (!document.body.classList.contains('narrow')) reader.paneWanted = shown;
  showPane(shown);
  if (shown && document.body.classList.contains('narrow')) (focused || nodes[0])?.li.focus();
}

export function showView(name, focus) {
  if (focus) showPane(true);
  for (const view of document.querySelectorAll('.view')) view.hidden = view.dataset.view !== name;
  for (const tab of document.querySelectorAll('.tab')) {
    const active = tab.dataset.view === name;
    tab.classList.toggle('active', active);
    tab.setAttribute('aria-selected', String(active));
    tab.tabIndex = active ? 0 : -1;
  }
  if (name === 'bookmarks') renderBookmarks();
  if (focus && name === 'search') $('#search').focus();
  if (focus && name === 'index') $('#index-filter').focus();
}

const PANE_MIN = 80;

function setPaneWidth(width, save) {
  const limit = Math.max(120, window.innerWidth - 160);
  const value = Math.round(Math.min(limit, Math.max(PANE_MIN, width)));
  $('#pane').style.width = `${value}px`;
  const splitter = $('#splitter');
  splitter.setAttribute('aria-valuenow', String(value));
  splitter.setAttribute('aria-valuemax', String(limit));
  if (save) post('/api/state', { view: { contentsWidth: value } }).catch(() => {});
}

export function setupSplitter() {
  const pane = $('#pane');
  const splitter = $('#splitter');
  const remembered = reader.state.view && Number.isInteger(reader.state.view.contentsWidth) ? reader.state.view.contentsWidth : null;
  splitter.setAttribute('aria-label', t('Resize the contents'));
  splitter.setAttribute('aria-valuemin', String(PANE_MIN));
  setPaneWidth(remembered ?? Math.max(PANE_MIN, reader.book.contentsWidth), false);
  splitter.addEventListener('keydown', (event) => {
    const step = event.key === 'ArrowLeft' ? -16 : event.key === 'ArrowRight' ? 16 : 0;
    if (!step) return;
    event.preventDefault();
    setPaneWidth(pane.getBoundingClientRect().width + step, true);
  });
  splitter.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    splitter.setPointerCapture(event.pointerId);
    splitter.classList.add('dragging');
    document.body.classList.add('dragging');
    const start = event.clientX;
    const width = pane.getBoundingClientRect().width;
    const move = (e) => setPaneWidth(width + e.clientX - start, false);
    const up = () => {
      setPaneWidth(pane.getBoundingClientRect().width, true);
      splitter.removeEventListener('pointermove', move);
      splitter.classList.remove('dragging');
      document.body.classList.remove('dragging');
    };
    splitter.addEventListener('pointermove', move);
    splitter.addEventListener('pointerup', up, { once: true });
    splitter.addEventListener('pointercancel', up, { once: true });
  });
}
