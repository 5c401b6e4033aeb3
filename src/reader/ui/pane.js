// The pane beside the page: contents, search, index and bookmarks.
import { $, nodes, reader } from './shared.js';
import { post, setCommandState, t } from './helpers.js';
import { focused } from './contents.js';
import { renderBookmarks } from './book_index.js';
import { tipOn } from './tip.js';

// The pictures of the pane's tabs, drawn in the text colour: shown in place
// of the names when the names do not fit.
const TAB_ICONS = {
  contents: '<path d="M3 4h2M7 4h8M3 8h2M7 8h8M3 12h2M7 12h8" />',
  search: '<circle cx="7" cy="7" r="4.2" /><path d="M10.2 10.2l4.3 4.3" />',
  index: '<path d="M3 14l3.5-11L10 14M4.3 10h4.4M11.5 5h3.5l-3.5 6h3.5" />',
  bookmarks: '<path d="M4.5 2h8v12.5L8.5 11l-4 3.5z" />',
};

export function buildTabs(names) {
  for (const tab of document.querySelectorAll('.tab')) {
    const view = tab.dataset.view;
    const icon = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    icon.setAttribute('viewBox', '0 0 18 18');
    icon.setAttribute('aria-hidden', 'true');
    icon.classList.add('tab-icon');
    icon.innerHTML = TAB_ICONS[view];
    const label = document.createElement('span');
    label.className = 'tab-label';
    label.textContent = names[view];
    tab.replaceChildren(icon, label);
    tab.setAttribute('aria-controls', document.querySelector(`.view[data-view="${view}"]`).id);
    tab.addEventListener('click', () => showView(view, true));
  }
  const tabs = $('#pane-tabs');
  // Names when every one fits, else pictures; the name in full shows on
  // hover and on keyboard focus.
  const fit = () => {
    tabs.classList.remove('compact');
    const cut = [...tabs.querySelectorAll('.tab:not([hidden]) .tab-label')].some((l) => l.scrollWidth > l.clientWidth + 1);
    tabs.classList.toggle('compact', cut);
  };
  new ResizeObserver(fit).observe(tabs);
  new MutationObserver(fit).observe(tabs, { subtree: true, attributes: true, attributeFilter: ['hidden'] });
  tipOn(tabs, '.tab', (tab) => tab.querySelector('.tab-label').textContent, () => true, { hover: true });
}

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
  if (save) post('state', { view: { contentsWidth: value } }).catch(() => {});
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
