// The reader's window: toolbar commands, contents tree, page frame, search,
// bookmarks, splash, about dialog and skin. Everything the book defines
// comes from /api/book; what the reader remembers comes from /api/state.
'use strict';

(() => {
  const $ = (selector) => document.querySelector(selector);
  const FONT_STEPS = [100, 115, 130, 150, 85];
  const SCROLL_INTERVAL_MS = 30;

  let book = null;
  let texts = {};
  let state = { bookmarks: [], lastPage: '', fontStep: 0 };
  const nodes = [];            // contents nodes in tree order
  const nodeByPage = new Map(); // upper-cased member name -> first node
  const pageNodes = [];        // nodes that open a page, in tree order
  let selected = null;
  const history = { list: [], index: -1, moving: false };
  let pendingMarks = null;     // words to mark in the next page shown
  let scrollTimer = null;
  let currentPage = '';        // member name of the page on show, with its fragment

  // ---- helpers ------------------------------------------------------------

  // A text of the reader in the book's language; %d and %s take args in order.
  function t(key, ...args) {
    let text = Object.prototype.hasOwnProperty.call(texts, key) ? texts[key] : key;
    // A function replacer, so that a "$&" in a caption is not a pattern.
    for (const arg of args) text = text.replace(/%[ds]/, () => String(arg));
    return text.replace(/%%/g, '%');
  }

  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (name === 'text') node.textContent = value;
      else if (name === 'class') node.className = value;
      else node.setAttribute(name, value);
    }
    for (const child of children) node.append(child);
    return node;
  }

  // An address of the book that leads to the web or to mail, or null: a
  // "javascript:" or "data:" address would run in the reader's own window.
  function webAddress(url) {
    if (!url) return null;
    try {
      const parsed = new URL(url);
      return ['http:', 'https:', 'mailto:', 'ftp:'].includes(parsed.protocol) ? parsed.href : null;
    } catch {
      return null;
    }
  }

  async function post(url, body) {
    const response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body || {}),
    });
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return response.json();
  }

  let messageTimer = null;
  function say(text) {
    const box = $('#message');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(messageTimer);
    messageTimer = setTimeout(() => { box.hidden = true; }, 1800);
  }

  // "a\b c.htm#x" -> "/book/a/b%20c.htm#x"
  function memberUrl(member) {
    const hash = member.indexOf('#');
    const page = hash < 0 ? member : member.slice(0, hash);
    const fragment = hash < 0 ? '' : member.slice(hash);
    return '/book/' + page.split('\\').map(encodeURIComponent).join('/') + fragment;
  }

  // The member name of a /book/ address path, or ''.
  function memberOfPath(pathname) {
    if (!pathname.startsWith('/book/')) return '';
    try {
      return decodeURIComponent(pathname.slice(6)).replace(/\//g, '\\');
    } catch {
      return '';
    }
  }

  function pageDocument() {
    try {
      return $('#page').contentDocument;
    } catch {
      return null; // a page of another site
    }
  }

  function pageWindow() {
    return $('#page').contentWindow;
  }

  // ---- node pictures ------------------------------------------------------

  // Drawn in place of the shipped node pictures when the build had none.
  const NODE_SVG = [
    '<rect x="3" y="2" width="10" height="12" rx="1" fill="#2f5fa8"/><rect x="4" y="3" width="1.5" height="10" fill="#9db8e0"/>',
    '<path d="M1 4l7 1 7-1v9l-7 1-7-1z" fill="#fff" stroke="#2f5fa8"/><path d="M8 5v9" stroke="#2f5fa8"/>',
    '<rect x="3" y="2" width="10" height="12" rx="1" fill="#b03030"/><rect x="4" y="3" width="1.5" height="10" fill="#e8a0a0"/>',
    '<path d="M1 4l7 1 7-1v9l-7 1-7-1z" fill="#fff" stroke="#b03030"/><path d="M9 9h5M12 7l2 2-2 2" stroke="#2a9a2a" fill="none" stroke-width="1.5"/>',
    '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><path d="M5 6h6M5 8h6M5 10h6M5 12h4" stroke="#888"/>',
    '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><path d="M5 9l2 2 4-5" stroke="#d02020" stroke-width="1.6" fill="none"/>',
    '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><circle cx="6" cy="6" r="1" fill="#d02020"/><circle cx="6" cy="9" r="1" fill="#d02020"/><circle cx="6" cy="12" r="1" fill="#d02020"/><path d="M8 6h3M8 9h3M8 12h3" stroke="#888"/>',
    '<path d="M8 1l2 5h5l-4 3 2 6-5-4-5 4 2-6-4-3h5z" fill="#f2c21b" stroke="#b08a00"/>',
  ];

  function nodeImageUrl(index) {
    if (book.nodeImages) return `/ui/nodes/node${index}.bmp`;
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">${NODE_SVG[index]}</svg>`;
    return 'data:image/svg+xml,' + encodeURIComponent(svg);
  }

  // ---- toolbar ------------------------------------------------------------

  // A button picture with its bottom-left colour made transparent, as
  // toolbar glyphs are drawn.
  function keyedGlyph(url, img) {
    const source = new Image();
    source.onload = () => {
      try {
        const canvas = document.createElement('canvas');
        canvas.width = source.naturalWidth;
        canvas.height = source.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(source, 0, 0);
        const data = context.getImageData(0, 0, canvas.width, canvas.height);
        const p = data.data;
        const at = (canvas.height - 1) * canvas.width * 4;
        const key = [p[at], p[at + 1], p[at + 2]];
        for (let i = 0; i < p.length; i += 4) {
          if (p[i] === key[0] && p[i + 1] === key[1] && p[i + 2] === key[2]) p[i + 3] = 0;
        }
        context.putImageData(data, 0, 0);
        img.src = canvas.toDataURL();
      } catch {
        img.src = url;
      }
    };
    source.onerror = () => { img.hidden = true; };
    source.src = url;
  }

  const COMMANDS = {
    back: () => goHistory(-1),
    forward: () => goHistory(1),
    up: () => goNeighbour(-1),
    down: () => goNeighbour(1),
    stop: () => { try { pageWindow().stop(); } catch { /* another site */ } },
    refresh: () => { try { pageWindow().location.reload(); } catch { $('#page').src = $('#page').src; } },
    home: () => openLink(book.home),
    font: () => cycleFont(),
    contents: () => togglePane(),
    search: () => showView('search', true),
    bookmark: () => showView('bookmarks', true),
    fullscreen: () => toggleFullscreen(),
    scroll: () => toggleScroll(),
    print: () => { try { pageWindow().print(); } catch { window.print(); } },
    about: () => openAbout(),
    exit: () => exitReader(),
  };

  function buildToolbar() {
    const toolbar = $('#toolbar');
    toolbar.hidden = !book.show.toolbar;
    toolbar.classList.toggle('no-labels', !book.show.buttonLabels);
    if (book.show.toolbarBackground && book.toolbarBackground) {
      toolbar.style.backgroundImage = `url("${book.toolbarBackground}")`;
    }
    const commands = $('#commands');
    for (const command of book.commands) {
      const button = element('button', { type: 'button', class: 'command', 'data-command': command.id, title: command.label });
      const img = element('img', { alt: '' });
      if (command.icon) keyedGlyph(command.icon, img);
      button.append(img, element('span', { class: 'label', text: command.label }));
      button.hidden = !command.shown;
      button.addEventListener('click', () => run(command.id));
      commands.append(button);
    }
    const logo = $('#logo');
    if (book.show.logo && book.logo.src) {
      const img = logo.querySelector('img');
      img.src = book.logo.src;
      img.style.width = `${book.logo.width}px`;
      img.style.height = `${book.logo.height}px`;
      const address = webAddress(book.logo.url);
      if (address) logo.href = address;
      else logo.removeAttribute('href');
      logo.hidden = false;
    }
  }

  function run(id) {
    const command = COMMANDS[id];
    if (command) command();
  }

  function setCommandState(id, { disabled, on } = {}) {
    const button = document.querySelector(`[data-command="${id}"]`);
    if (!button) return;
    if (disabled !== undefined) button.disabled = disabled;
    if (on !== undefined) button.classList.toggle('on', on);
  }

  // ---- contents -----------------------------------------------------------

  function buildContents() {
    const root = element('ul', { class: 'tree' });
    const ancestors = []; // the open path of nodes, one per level
    // The list new children of node go in; made when the first one arrives.
    const childList = (node) => {
      if (!node) return root;
      if (!node.childList) {
        node.childList = element('ul', { role: 'group' });
        node.li.append(node.childList);
        node.expander.classList.remove('none');
        node.expander.textContent = '+';
      }
      return node.childList;
    };
    book.contents.forEach((entry, index) => {
      ancestors.length = Math.min(ancestors.length, Math.max(0, entry.level));
      const parent = ancestors.length ? ancestors[ancestors.length - 1] : null;
      const li = element('li', { class: 'collapsed' });
      const expander = element('span', { class: 'expander none', 'aria-hidden': 'true' });
      const img = element('img', { class: 'node-image', alt: '' });
      const caption = element('span', { class: 'caption', text: entry.caption });
      const row = element('div', { class: 'row', role: 'treeitem', 'data-index': String(index), 'data-link': linkText(entry.link) },
        expander, img, caption);
      li.append(row);
      const node = { index, entry, li, row, img, expander, parent, children: [], image: entry.image, expanded: false, childList: null };
      childList(parent).append(li);
      if (parent) parent.children.push(node);
      nodes.push(node);
      ancestors.push(node);
      if (entry.link && entry.link.missing) row.classList.add('missing');
      if (entry.link && entry.link.external) row.title = t('Open in a new window');
      if (entry.link && entry.link.page) {
        pageNodes.push(node);
        const key = entry.link.page.toUpperCase();
        if (!nodeByPage.has(key)) nodeByPage.set(key, node);
      }
      row.addEventListener('click', (event) => {
        if (event.target === expander) return;
        clickNode(node);
      });
      row.addEventListener('dblclick', () => { if (node.children.length) setExpanded(node, !node.expanded); });
      expander.addEventListener('click', (event) => {
        event.stopPropagation();
        setExpanded(node, !node.expanded);
      });
    });
    for (const node of nodes) node.img.src = nodeImageUrl(node.image);
    $('#contents').append(root);
  }

  function linkText(link) {
    if (!link) return '';
    return link.page || link.missing || link.url || '';
  }

  // Expanding trades a closed group picture for its open partner (0 -> 1,
  // 2 -> 3) and collapsing trades it back; page pictures never change.
  function setExpanded(node, expanded) {
    if (!node.children.length || node.expanded === expanded) return;
    node.expanded = expanded;
    node.li.classList.toggle('collapsed', !expanded);
    node.expander.textContent = expanded ? '\u2212' : '+';
    if (expanded && (node.image === 0 || node.image === 2)) node.image += 1;
    if (!expanded && (node.image === 1 || node.image === 3)) node.image -= 1;
    node.img.src = nodeImageUrl(node.image);
    node.row.setAttribute('aria-expanded', String(expanded));
  }

  function selectNode(node, reveal) {
    if (selected) selected.row.classList.remove('selected');
    selected = node;
    if (!node) return;
    node.row.classList.add('selected');
    if (reveal) {
      for (let p = node.parent; p; p = p.parent) setExpanded(p, true);
      node.row.scrollIntoView({ block: 'nearest' });
    }
  }

  function clickNode(node) {
    selectNode(node, false);
    const link = node.entry.link;
    if (!link) {
      setExpanded(node, !node.expanded);
      return;
    }
    openLink(link);
  }

  // Selects the node of the page on show and scrolls it into view.
  function syncContents(member) {
    const page = member.split('#')[0].toUpperCase();
    const node = nodeByPage.get(page);
    if (node) selectNode(node, true);
  }

  // ---- pages --------------------------------------------------------------

  function openLink(link) {
    if (!link) return;
    if (link.external) {
      window.open(link.url, '_blank', 'noopener');
      return;
    }
    if (link.missing) {
      showMissing(link.missing);
      return;
    }
    openUrl(link.url);
  }

  function openUrl(url) {
    const frame = $('#page');
    if (frame.hasAttribute('srcdoc')) frame.removeAttribute('srcdoc');
    try {
      const current = frame.contentWindow.location;
      if (current.origin === location.origin && current.pathname.startsWith('/book/')) {
        current.assign(url);
        return;
      }
    } catch { /* another site on show */ }
    frame.src = url;
  }

  function showMissing(link) {
    const frame = $('#page');
    const body = `<!doctype html><meta charset="utf-8"><body style="font:14px system-ui,sans-serif;padding:2em">` +
      `<h3>${escapeHtml(t('Page not found'))}</h3><p>${escapeHtml(t('This page is not part of the book: %s', link))}</p>`;
    frame.srcdoc = body;
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  }

  function onPageLoad() {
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
      currentPage = member + hash;
      if (book.options.autoSync) syncContents(member);
      post('/api/state', { lastPage: currentPage }).catch(() => {});
    }
    updateHistoryButtons();
    if (doc) prepareDocument(doc);
    if (doc && pendingMarks) {
      markWords(doc, pendingMarks);
      pendingMarks = null;
    }
  }

  function updateHistoryButtons() {
    setCommandState('back', { disabled: history.index <= 0 });
    setCommandState('forward', { disabled: history.index >= history.list.length - 1 });
  }

  function goHistory(step) {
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

  function currentNodeIndex() {
    const page = currentPage.split('#')[0].toUpperCase();
    return pageNodes.findIndex((node) => node.entry.link.page.toUpperCase() === page);
  }

  function goNeighbour(step) {
    if (!pageNodes.length) return;
    const at = currentNodeIndex();
    let target = at < 0 ? 0 : at + step;
    if (target < 0 || target >= pageNodes.length) return;
    const node = pageNodes[target];
    selectNode(node, true);
    openLink(node.entry.link);
  }

  // What the book allows inside its pages, and the reader's own keys.
  function prepareDocument(doc) {
    const zoom = FONT_STEPS[((state.fontStep % FONT_STEPS.length) + FONT_STEPS.length) % FONT_STEPS.length];
    if (doc.documentElement) doc.documentElement.style.zoom = `${zoom}%`;
    let style = doc.getElementById('bookloom-reader-style');
    if (!style && doc.documentElement) {
      style = doc.createElement('style');
      style.id = 'bookloom-reader-style';
      let css = 'mark.bookloom-mark{background:#ffe26a;color:inherit}';
      if (book.options.flatScroll) {
        css += '::-webkit-scrollbar{width:10px;height:10px}::-webkit-scrollbar-thumb{background:#b9b9b9}' +
          '::-webkit-scrollbar-track{background:#ececec}';
      }
      if (!book.options.copy) css += '*{user-select:none!important;-webkit-user-select:none!important}';
      style.textContent = css;
      (doc.head || doc.documentElement).append(style);
    }
    if (doc.bookloomPrepared) return;
    doc.bookloomPrepared = true;
    if (!book.options.contextMenu) doc.addEventListener('contextmenu', (event) => event.preventDefault());
    if (!book.options.copy) {
      for (const type of ['copy', 'cut', 'selectstart', 'dragstart']) {
        doc.addEventListener(type, (event) => event.preventDefault());
      }
    }
    doc.addEventListener('keydown', onKey);
    // A link to an anchor of the same page changes the page without a load.
    try { doc.defaultView.addEventListener('hashchange', () => onPageLoad()); } catch { /* gone */ }
  }

  function cycleFont() {
    state.fontStep = (state.fontStep + 1) % FONT_STEPS.length;
    const doc = pageDocument();
    if (doc) prepareDocument(doc);
    say(t('Text size: %d%%', FONT_STEPS[state.fontStep]));
    post('/api/state', { fontStep: state.fontStep }).catch(() => {});
  }

  function toggleScroll() {
    if (scrollTimer) {
      clearInterval(scrollTimer);
      scrollTimer = null;
      say(t('Automatic scrolling off'));
    } else {
      scrollTimer = setInterval(() => {
        try { pageWindow().scrollBy(0, 1); } catch { /* another site */ }
      }, SCROLL_INTERVAL_MS);
      say(t('Automatic scrolling on'));
    }
    setCommandState('scroll', { on: !!scrollTimer });
  }

  async function toggleFullscreen() {
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else await document.documentElement.requestFullscreen();
    } catch {
      say(t('Fullscreen is not available'));
    }
  }

  // ---- pane: contents, search, bookmarks ----------------------------------

  function showPane(shown) {
    $('#pane').hidden = !shown;
    $('#splitter').hidden = !shown;
    setCommandState('contents', { on: shown });
  }

  function togglePane() {
    showPane($('#pane').hidden);
  }

  function showView(name, focus) {
    if (focus) showPane(true);
    for (const view of document.querySelectorAll('.view')) view.hidden = view.dataset.view !== name;
    for (const tab of document.querySelectorAll('.tab')) tab.classList.toggle('active', tab.dataset.view === name);
    if (name === 'bookmarks') renderBookmarks();
    if (focus && name === 'search') $('#search').focus();
  }

  function setupSplitter() {
    const pane = $('#pane');
    const splitter = $('#splitter');
    pane.style.width = `${Math.max(80, book.contentsWidth)}px`;
    splitter.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      splitter.setPointerCapture(event.pointerId);
      splitter.classList.add('dragging');
      document.body.classList.add('dragging');
      const start = event.clientX;
      const width = pane.getBoundingClientRect().width;
      const move = (e) => {
        const limit = Math.max(120, window.innerWidth - 160);
        pane.style.width = `${Math.min(limit, Math.max(80, width + e.clientX - start))}px`;
      };
      const up = () => {
        splitter.removeEventListener('pointermove', move);
        splitter.classList.remove('dragging');
        document.body.classList.remove('dragging');
      };
      splitter.addEventListener('pointermove', move);
      splitter.addEventListener('pointerup', up, { once: true });
      splitter.addEventListener('pointercancel', up, { once: true });
    });
  }

  async function search(query) {
    const status = $('#search-status');
    const list = $('#search-results');
    list.replaceChildren();
    if (!query.trim()) {
      status.textContent = '';
      return;
    }
    status.textContent = t('Searching...');
    let result;
    for (;;) {
      const response = await fetch(`/api/search?q=${encodeURIComponent(query)}`);
      result = await response.json();
      if (result.ready) break;
      // The index is still being built.
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    status.textContent = result.total ? t('Pages found: %d', result.total) : t('No pages found');
    for (const hit of result.hits) {
      const link = element('a', { href: hit.url, 'data-page': hit.page, text: hit.caption });
      link.addEventListener('click', (event) => {
        event.preventDefault();
        pendingMarks = result.marks;
        openUrl(hit.url);
      });
      const snippet = element('div', { class: 'snippet' });
      for (const part of hit.snippet) snippet.append(part.mark ? element('mark', { text: part.text }) : part.text);
      list.append(element('li', {}, link, snippet));
    }
  }

  // Marks the words found in a page; the first one is scrolled into view.
  function markWords(doc, marks) {
    const words = marks.filter((m) => m).sort((a, b) => b.length - a.length);
    if (!words.length || !doc.body) return;
    const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const unspaced = /[\u0E00-\u0E7F\u1100-\u11FF\u2E80-\u2FDF\u3040-\u30FF\u3100-\u31FF\u3400-\u4DBF\u4E00-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF66-\uFF9F]/u;
    const pattern = words.map((w) => (unspaced.test(w) ? escape(w) : `(?<![\\p{L}\\p{N}])${escape(w)}(?![\\p{L}\\p{N}])`)).join('|');
    const expression = new RegExp(pattern, 'giu');
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT, {
      acceptNode: (n) => (n.parentNode && /^(SCRIPT|STYLE|MARK|TEXTAREA)$/.test(n.parentNode.nodeName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
    });
    const texts = [];
    while (walker.nextNode()) texts.push(walker.currentNode);
    let first = null;
    for (const text of texts) {
      const value = text.nodeValue;
      expression.lastIndex = 0;
      if (!expression.test(value)) continue;
      expression.lastIndex = 0;
      const fragment = doc.createDocumentFragment();
      let at = 0;
      for (const match of value.matchAll(expression)) {
        fragment.append(value.slice(at, match.index));
        const mark = doc.createElement('mark');
        mark.className = 'bookloom-mark';
        mark.textContent = match[0];
        fragment.append(mark);
        if (!first) first = mark;
        at = match.index + match[0].length;
      }
      fragment.append(value.slice(at));
      text.replaceWith(fragment);
    }
    if (first) first.scrollIntoView({ block: 'center' });
  }

  function renderBookmarks() {
    const list = $('#bookmark-list');
    list.replaceChildren();
    for (const bookmark of state.bookmarks) {
      const jump = element('a', { href: memberUrl(bookmark.page), text: bookmark.title || bookmark.page });
      jump.addEventListener('click', (event) => {
        event.preventDefault();
        openUrl(memberUrl(bookmark.page));
      });
      const remove = element('button', { type: 'button', class: 'remove', text: t('Remove') });
      remove.addEventListener('click', async () => {
        state = await post('/api/bookmarks', { op: 'remove', page: bookmark.page });
        renderBookmarks();
      });
      list.append(element('li', { class: 'bookmark', 'data-page': bookmark.page }, jump, remove));
    }
    $('#bookmark-empty').textContent = state.bookmarks.length ? '' : t('No bookmarks yet');
  }

  async function addBookmark() {
    if (!currentPage) return;
    const node = nodeByPage.get(currentPage.split('#')[0].toUpperCase());
    const doc = pageDocument();
    const title = (node && node.entry.caption) || (doc && doc.title) || currentPage;
    state = await post('/api/bookmarks', { op: 'add', page: currentPage, title });
    renderBookmarks();
  }

  // ---- splash, about, exit ------------------------------------------------

  function showSplash() {
    if (!book.show.splash || !book.splash.src) return;
    const splash = $('#splash');
    splash.querySelector('img').src = book.splash.src;
    splash.hidden = false;
    const hide = () => { splash.hidden = true; };
    setTimeout(hide, Math.max(1, book.splash.time) * 1000);
    splash.addEventListener('click', hide, { once: true });
  }

  function closeAbout() {
    const about = $('#about');
    about.hidden = true;
    $('#about-body').replaceChildren();
  }

  function isCloseAddress(url) {
    try {
      return new URL(url, location.href).pathname.toUpperCase() === book.about.closeUrl.toUpperCase();
    } catch {
      return false;
    }
  }

  function openAbout() {
    const about = book.about;
    const body = $('#about-body');
    body.replaceChildren();
    $('#about-title span').textContent = t('About');
    const box = $('#about-box');
    box.style.width = '';
    box.style.height = '';
    if (about.kind === 'html' && about.start && about.start.url) {
      box.style.width = `${about.width}px`;
      box.style.height = `${about.height}px`;
      const frame = element('iframe', { id: 'about-frame', title: t('About') });
      frame.addEventListener('load', () => {
        let doc = null;
        try { doc = frame.contentDocument; } catch { return; }
        if (!doc) return;
        // A link to the about folder's "CLOSE" closes the dialog, and so does
        // the page's own request to close its window.
        doc.addEventListener('click', (event) => {
          const link = event.target.closest && event.target.closest('a[href]');
          if (link && isCloseAddress(link.href)) {
            event.preventDefault();
            closeAbout();
          }
        }, true);
        try { frame.contentWindow.close = closeAbout; } catch { /* another site */ }
        if (!book.options.contextMenu) doc.addEventListener('contextmenu', (event) => event.preventDefault());
      });
      frame.src = about.start.url;
      body.append(frame);
    } else if (about.kind === 'image' && about.image) {
      const img = element('img', { alt: '' });
      img.src = about.image;
      img.addEventListener('click', closeAbout);
      body.append(img);
    } else {
      const plain = element('div', { class: 'plain' },
        element('h3', { text: book.title || '' }),
        element('div', { text: book.product || '' }),
        element('div', { text: book.copyright || '' }));
      body.append(plain);
    }
    $('#about').hidden = false;
  }

  async function exitReader() {
    try {
      await post('/api/exit');
    } catch { /* the reader may already be gone */ }
    if (live) live.close();
    const closed = $('#closed');
    closed.textContent = t('The book is closed. You may close this window.');
    closed.hidden = false;
    window.close();
  }

  // ---- skin ---------------------------------------------------------------

  const skin = { bitmaps: {}, sizes: null, rounded: false, active: true, layout: null, pending: false };

  function loadBitmap(url) {
    return new Promise((resolve) => {
      if (!url) return resolve(null);
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => resolve(null);
      img.src = url;
    });
  }

  async function setupSkin() {
    const theme = book.skin;
    if (!theme) return;
    document.body.classList.add('skinned');
    const root = document.documentElement.style;
    root.setProperty('--back', theme.colors.back);
    root.setProperty('--text', theme.colors.text);
    // The contents pane is a panel of the window: the skin's text colour is
    // meant for the skin's background, so the pane takes both.
    root.setProperty('--pane-back', theme.colors.back);
    root.setProperty('--tools', theme.colors.tools);
    root.setProperty('--high', theme.colors.high);
    root.setProperty('--high-border', theme.colors.highBorder);
    root.setProperty('--high-text', theme.colors.highText);
    const [captionbar, borders, capbutton] = await Promise.all([
      loadBitmap(theme.bitmaps.captionbar), loadBitmap(theme.bitmaps.borders), loadBitmap(theme.bitmaps.capbutton)]);
    skin.bitmaps = { captionbar, borders, capbutton };
    if (captionbar) {
      // A magenta top-left pixel asks for rounded top corners.
      const probe = document.createElement('canvas');
      probe.width = 1;
      probe.height = 1;
      const context = probe.getContext('2d');
      context.drawImage(captionbar, 0, 0, 1, 1, 0, 0, 1, 1);
      const p = context.getImageData(0, 0, 1, 1).data;
      skin.rounded = p[0] === 255 && p[1] === 0 && p[2] === 255;
    }
    $('#skin').hidden = false;
    $('#skin-buttons').hidden = false;
    for (const button of document.querySelectorAll('.skin-button')) {
      button.addEventListener('click', () => {
        const kind = button.dataset.skinButton;
        if (kind === 'close') exitReader();
        else if (kind === 'maximise') toggleFullscreen();
      });
    }
    window.addEventListener('resize', scheduleSkin);
    window.addEventListener('focus', () => { skin.active = true; scheduleSkin(); });
    window.addEventListener('blur', () => {
      // The page frame taking the focus leaves the window active.
      setTimeout(() => { skin.active = document.hasFocus(); scheduleSkin(); }, 0);
    });
    document.addEventListener('fullscreenchange', scheduleSkin);
    await drawSkin();
  }

  function scheduleSkin() {
    if (skin.pending) return;
    skin.pending = true;
    requestAnimationFrame(() => {
      skin.pending = false;
      drawSkin();
    });
  }

  async function drawSkin() {
    const { captionbar, borders, capbutton } = skin.bitmaps;
    const width = window.innerWidth;
    const height = window.innerHeight;
    const size = (img) => (img ? [img.naturalWidth, img.naturalHeight] : [0, 0]);
    const [cbw, cbh] = size(captionbar);
    const [bdw, bdh] = size(borders);
    const [btw, bth] = size(capbutton);
    const query = new URLSearchParams({
      w: width, h: height, active: skin.active ? 1 : 0, max: document.fullscreenElement ? 1 : 0,
      cbw, cbh, bdw, bdh, btw, bth, rounded: skin.rounded ? 1 : 0,
    });
    const response = await fetch(`/api/skin?${query}`);
    if (!response.ok) return;
    const layout = await response.json();
    skin.layout = layout;
    const canvas = $('#skin');
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.fillStyle = layout.back;
    context.fillRect(0, 0, width, height);
    const images = { captionbar, borders, capbutton };
    for (const copy of layout.copies) {
      const img = images[copy.bitmap];
      if (!img) continue;
      // Clip the source to the bitmap: a theme's metrics may not fit it.
      const sx = Math.max(0, copy.sx);
      const sy = Math.max(0, copy.sy);
      const w = Math.min(copy.dest.w - (sx - copy.sx), img.naturalWidth - sx);
      const h = Math.min(copy.dest.h - (sy - copy.sy), img.naturalHeight - sy);
      if (w <= 0 || h <= 0) continue;
      context.drawImage(img, sx, sy, w, h, copy.dest.x + (sx - copy.sx), copy.dest.y + (sy - copy.sy), w, h);
    }
    context.fillStyle = layout.back;
    for (const gap of layout.gaps) context.fillRect(gap.x, gap.y, gap.w, gap.h);
    context.fillStyle = layout.captionText.color;
    context.font = `bold 13px ${getComputedStyle(document.documentElement).fontFamily}`;
    context.textBaseline = 'top';
    const caption = book.title || '';
    const textWidth = context.measureText(caption).width;
    context.fillText(caption, Math.floor((width - textWidth) / 2), layout.captionText.y);

    for (const button of document.querySelectorAll('.skin-button')) {
      const rect = layout.buttons[button.dataset.skinButton];
      const usable = rect && rect.w > 0 && rect.h > 0 && button.dataset.skinButton !== 'minimise';
      button.hidden = !usable;
      if (!usable) continue;
      Object.assign(button.style, { left: `${rect.x}px`, top: `${rect.y}px`, width: `${rect.w}px`, height: `${rect.h}px` });
      button.title = button.dataset.skinButton === 'close' ? t('Close')
        : (document.fullscreenElement ? t('Restore') : t('Maximize'));
    }
    const panel = layout.panel;
    Object.assign($('#app').style, {
      left: `${panel.x}px`, top: `${panel.y}px`, width: `${Math.max(0, panel.w)}px`, height: `${Math.max(0, panel.h)}px`,
    });
    const region = layout.region;
    document.body.style.clipPath = region.rounded
      ? `inset(0 round ${region.ellipse / 2}px ${region.ellipse / 2}px 0 0)` : '';
    document.body.dataset.skin = 'drawn';
    canvas.dataset.pieces = String(layout.copies.length);
  }

  // ---- keys ---------------------------------------------------------------

  function onKey(event) {
    const key = event.key;
    const command =
      (event.altKey && key === 'ArrowLeft' && 'back') ||
      (event.altKey && key === 'ArrowRight' && 'forward') ||
      (event.altKey && key === 'ArrowUp' && 'up') ||
      (event.altKey && key === 'ArrowDown' && 'down') ||
      (event.altKey && key === 'Home' && 'home') ||
      (event.ctrlKey && !event.shiftKey && (key === 'f' || key === 'F') && 'search') ||
      (event.ctrlKey && (key === 'p' || key === 'P') && 'print') ||
      (event.ctrlKey && (key === 'd' || key === 'D') && 'bookmark') ||
      (key === 'F5' && 'refresh') ||
      (key === 'F11' && 'fullscreen') ||
      null;
    if (command) {
      event.preventDefault();
      if (command === 'bookmark') {
        showView('bookmarks', false);
        addBookmark();
      } else {
        run(command);
      }
      return;
    }
    if (key === 'Escape') {
      if (!$('#about').hidden) closeAbout();
      else if (scrollTimer) toggleScroll();
      else run('stop');
    }
  }

  // ---- start --------------------------------------------------------------

  let live = null;

  // The open page tells the reader that it is still wanted; when every page
  // is gone the reader ends a little later.
  function keepAlive() {
    live = new EventSource('/api/live');
  }

  function showResume() {
    const last = state.lastPage;
    if (!last) return;
    const lastKey = last.split('#')[0].toUpperCase();
    const start = book.start && book.start.page ? book.start.page.toUpperCase() : '';
    if (lastKey === start) return;
    const node = nodeByPage.get(lastKey);
    const link = $('#resume-link');
    link.textContent = t('Continue reading: %s', node ? node.entry.caption : last);
    link.href = memberUrl(last);
    link.addEventListener('click', (event) => {
      event.preventDefault();
      $('#resume').hidden = true;
      openUrl(memberUrl(last));
    });
    $('#resume-close').addEventListener('click', () => { $('#resume').hidden = true; });
    $('#resume').hidden = false;
  }

  async function start() {
    const [bookResponse, stateResponse] = await Promise.all([fetch('/api/book'), fetch('/api/state')]);
    book = await bookResponse.json();
    state = await stateResponse.json();
    texts = book.texts || {};
    keepAlive();
    document.title = book.title || '';
    document.documentElement.classList.toggle('flat-scroll', book.options.flatScroll);
    document.body.classList.toggle('hot-track', book.options.hotTrack);
    document.body.classList.toggle('no-buttons', !book.options.showButtons);
    document.body.classList.toggle('show-selection', book.options.showSelection);

    for (const tab of document.querySelectorAll('.tab')) {
      tab.textContent = t({ contents: 'Contents', search: 'Search', bookmarks: 'Bookmarks' }[tab.dataset.view]);
      tab.addEventListener('click', () => showView(tab.dataset.view, true));
    }
    $('#search-go').textContent = t('Find');
    $('#search').placeholder = t('Search');
    $('#bookmark-add').textContent = t('Add bookmark');
    $('#about-close').title = t('Close');
    $('#about-close').addEventListener('click', closeAbout);
    $('#about').addEventListener('click', (event) => { if (event.target === $('#about')) closeAbout(); });
    $('#search-form').addEventListener('submit', (event) => {
      event.preventDefault();
      search($('#search').value);
    });
    $('#bookmark-add').addEventListener('click', addBookmark);
    window.addEventListener('message', (event) => {
      if (event.origin === location.origin && event.data && event.data.bookloom === 'close-about') closeAbout();
    });
    document.addEventListener('keydown', onKey);

    buildToolbar();
    buildContents();
    setupSplitter();
    showPane(book.options.showContents);
    showView('contents', false);
    if (book.show.statusBar) {
      $('#status1').textContent = book.product || '';
      $('#status2').textContent = book.copyright || '';
      $('#statusbar').hidden = false;
    }
    $('#page').addEventListener('load', onPageLoad);
    updateHistoryButtons();
    await setupSkin();
    showSplash();
    showResume();
    if (book.start) openLink(book.start);
    document.body.dataset.ready = 'true';
  }

  start().catch((error) => {
    document.body.textContent = String(error);
  });
})();
