// The index of keywords, search and bookmarks.
import { $, reader } from './shared.js';
import { element, memberUrl, pageDocument, post, say, t } from './helpers.js';
import { request } from './backend.js';
import { openUrl } from './frame.js';
import { locatePage } from './contents.js';

// The pages' keywords, as compiled help lists them: the tab shows only
// when some page has keywords.
export async function loadIndex() {
  let result;
  for (;;) {
    try {
      result = await (await request('index')).json();
    } catch {
      return;
    }
    if (result.ready) break;
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  if (!result.entries.length) return;
  const list = $('#index-list');
  for (const entry of result.entries) {
    const item = element('li', { class: 'keyword', 'data-keyword': entry.keyword });
    const open = (target) => (event) => {
      event.preventDefault();
      openUrl(target.url);
    };
    if (entry.pages.length === 1) {
      const link = element('a', { href: entry.pages[0].url, 'data-page': entry.pages[0].page, text: entry.keyword,
        title: entry.pages[0].caption });
      link.addEventListener('click', open(entry.pages[0]));
      item.append(link);
    } else {
      item.append(element('span', { class: 'keyword-text', text: entry.keyword }));
      const pages = element('ul');
      for (const target of entry.pages) {
        const link = element('a', { href: target.url, 'data-page': target.page, text: target.caption });
        link.addEventListener('click', open(target));
        pages.append(element('li', {}, link));
      }
      item.append(pages);
    }
    list.append(item);
  }
  const filter = $('#index-filter');
  filter.placeholder = t('Index');
  filter.setAttribute('aria-label', t('Index'));
  filter.addEventListener('input', () => {
    const text = filter.value.trim().toLocaleLowerCase();
    for (const item of list.children) item.hidden = !!text && !item.dataset.keyword.toLocaleLowerCase().startsWith(text);
  });
  filter.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    const first = [...list.children].find((item) => !item.hidden);
    const link = first && first.querySelector('a');
    if (link) link.click();
  });
  document.querySelector('.tab[data-view="index"]').hidden = false;
}

// The search in progress: what was asked, whether its last word was being
// typed, and how many of its hits are listed.
const searching = { run: 0, query: '', prefix: false, shown: 0 };
const SEARCH_PAGE = 50;

// Lists the pages found; more: the next hits of the search listed.
// typing: the query's last word may still be incomplete.
export async function search(query, { typing = false, more = false } = {}) {
  const status = $('#search-status');
  const list = $('#search-results');
  const moreButton = $('#search-more');
  const run = ++searching.run;
  if (!more) {
    if (!query.trim()) {
      list.replaceChildren();
      status.textContent = '';
      moreButton.hidden = true;
      return;
    }
    Object.assign(searching, { query, prefix: typing && !/\s$/.test(query), shown: 0 });
    status.textContent = t('Searching...');
  }
  let result;
  for (;;) {
    const ask = `q=${encodeURIComponent(searching.query)}&offset=${searching.shown}&limit=${SEARCH_PAGE}` +
      (searching.prefix ? '&prefix=1' : '');
    const response = await request('search', ask);
    // 503: the reader is busy with other searches; asked again shortly.
    result = response.status === 503 ? { ready: false } : await response.json();
    if (run !== searching.run) return; // a newer search took over
    if (result.ready) break;
    // The index is still being built.
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  if (!more) list.replaceChildren();
  status.textContent = result.total ? t('Pages found: %d', result.total) : t('No pages found');
  // The search stopped at its time limit: more pages may hold the words.
  if (result.partial) status.textContent += ' ' + t('(the search stopped early; a narrower search finds more)');
  const asked = { query: searching.query, prefix: searching.prefix };
  for (const hit of result.hits) {
    const link = element('a', { href: hit.url, 'data-page': hit.page, text: hit.caption });
    link.addEventListener('click', (event) => {
      event.preventDefault();
      reader.pendingMarks = { ...asked, page: hit.page };
      openUrl(hit.url);
    });
    const count = element('span', { class: 'count', text: t('Matches: %d', hit.matches || 0) });
    const snippet = element('div', { class: 'snippet' });
    for (const part of hit.snippet) snippet.append(part.mark ? element('mark', { text: part.text }) : part.text);
    list.append(element('li', {}, link, count, snippet));
  }
  searching.shown += result.hits.length;
  moreButton.hidden = searching.shown >= result.total;
}

async function bookmarkOp(body, focusPage, focusClass) {
  reader.state = await post('bookmarks', body);
  renderBookmarks(focusPage, focusClass);
}

function iconButton(cls, label, glyph, action) {
  const button = element('button', { type: 'button', class: `icon ${cls}`, title: label, 'aria-label': label });
  button.append(element('span', { class: `glyph ${glyph}`, 'aria-hidden': 'true' }));
  button.addEventListener('click', action);
  return button;
}

export function renderBookmarks(focusPage, focusClass) {
  const list = $('#bookmark-list');
  list.replaceChildren();
  reader.state.bookmarks.forEach((bookmark, index) => {
    const jump = element('a', { href: memberUrl(bookmark.page), text: bookmark.title || bookmark.page, title: bookmark.title || bookmark.page });
    jump.addEventListener('click', (event) => {
      event.preventDefault();
      openUrl(memberUrl(bookmark.page));
    });
    const item = element('li', { class: 'bookmark', 'data-page': bookmark.page }, jump);
    const rename = iconButton('rename', t('Rename'), 'pen', () => {
      const input = element('input', { type: 'text', class: 'rename-input', 'aria-label': t('Rename') });
      input.value = bookmark.title || bookmark.page;
      let done = false;
      // Finished by a key, the focus stays on the bookmark; by a click
      // elsewhere, it stays where the click put it.
      const finish = async (keep, byKey) => {
        if (done) return;
        done = true;
        const title = input.value.trim();
        const focusPage = byKey ? bookmark.page : undefined;
        if (keep && title && title !== bookmark.title) await bookmarkOp({ op: 'rename', page: bookmark.page, title }, focusPage, 'rename');
        else renderBookmarks(focusPage, 'rename');
      };
      input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') finish(true, true);
        else if (event.key === 'Escape') finish(false, true);
        else return;
        event.preventDefault();
        event.stopPropagation();
      });
      input.addEventListener('blur', () => finish(true, false));
      jump.replaceWith(input);
      input.focus();
      input.select();
    });
    const up = iconButton('move-up', t('Move up'), 'up', () =>
      bookmarkOp({ op: 'move', page: bookmark.page, index: index - 1 }).then(() => focusBookmark(bookmark.page, 'move-up')));
    const down = iconButton('move-down', t('Move down'), 'down', () =>
      bookmarkOp({ op: 'move', page: bookmark.page, index: index + 1 }).then(() => focusBookmark(bookmark.page, 'move-down')));
    up.disabled = index === 0;
    down.disabled = index === reader.state.bookmarks.length - 1;
    // The focus goes to the bookmark that takes the removed one's place,
    // else the one before, else the button that adds one.
    const remove = iconButton('remove', t('Remove'), 'cross', async () => {
      const list = reader.state.bookmarks;
      const neighbour = list[index + 1] || list[index - 1];
      await bookmarkOp({ op: 'remove', page: bookmark.page });
      if (neighbour) focusBookmark(neighbour.page, 'remove');
      else $('#bookmark-add').focus();
    });
    item.append(rename, up, down, remove);
    list.append(item);
  });
  $('#bookmark-empty').textContent = reader.state.bookmarks.length ? '' : t('No bookmarks yet');
  $('#bookmark-export').disabled = !reader.state.bookmarks.length;
  if (focusPage) focusBookmark(focusPage, focusClass);
}

function focusBookmark(page, cls) {
  for (const item of document.querySelectorAll('#bookmark-list li')) {
    if (item.dataset.page !== page) continue;
    const target = item.querySelector(`.${cls}:not(:disabled)`) || item.querySelector('a');
    if (target) target.focus();
  }
}

// The bookmarks as a small JSON file, and back.
export function exportBookmarks() {
  const json = JSON.stringify({ bookloomBookmarks: 1, book: reader.book.title || '', bookmarks: reader.state.bookmarks }, null, 2);
  const link = element('a', { href: URL.createObjectURL(new Blob([json + '\n'], { type: 'application/json' })),
    download: `${(reader.book.title || 'book').replace(/[\\/:*?"<>|]+/g, ' ').trim() || 'book'} bookmarks.json` });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

export async function importBookmarks(file) {
  let list = null;
  try {
    const json = JSON.parse(await file.text());
    list = Array.isArray(json) ? json : json && json.bookmarks;
  } catch { /* not JSON */ }
  const sound = Array.isArray(list)
    ? list.filter((b) => b && typeof b.page === 'string' && b.page && (b.title === undefined || typeof b.title === 'string'))
    : [];
  if (!sound.length) {
    say(t('This file holds no bookmarks'));
    return;
  }
  let added = 0;
  for (const b of sound) {
    try {
      reader.state = await post('bookmarks', { op: 'add', page: b.page.slice(0, 1024), title: (b.title || b.page).slice(0, 1024) });
      ++added;
    } catch {
      break; // the list is full
    }
  }
  renderBookmarks();
  say(t('Bookmarks imported: %d', added));
}

export async function addBookmark() {
  if (!reader.currentPage) return;
  const page = reader.currentPage;
  const node = await locatePage(page).catch(() => null);
  const doc = pageDocument();
  const title = (node && node.entry.caption) || (doc && doc.title) || page;
  reader.state = await post('bookmarks', { op: 'add', page, title });
  renderBookmarks();
}
