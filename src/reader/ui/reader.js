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
  let state = { bookmarks: [], lastPage: '', fontStep: 0, view: {} };
  // The page the reader opens by itself at the start is not a page read:
  // only pages the reader goes to are remembered.
  let startLoad = false;
  let recording = false;       // the page on show is remembered, with its scroll position
  let pendingScroll = null;    // where "Continue reading" puts the next page
  let night = false;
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
    print: () => printSelection(),
    about: () => openAbout(),
    exit: () => exitReader(),
  };

  // What each command's tooltip says, and its key.
  const COMMAND_TIPS = {
    back: ['Back', 'Alt+Left'], forward: ['Forward', 'Alt+Right'], up: ['Previous page', 'Alt+Up'],
    down: ['Next page', 'Alt+Down'], stop: ['Stop', 'Esc'], refresh: ['Refresh', 'F5'], home: ['Home page', 'Alt+Home'],
    font: ['Text size'], contents: ['Show or hide the contents'], search: ['Search', 'Ctrl+F'],
    bookmark: ['Bookmarks', 'Ctrl+D'], fullscreen: ['Full screen', 'F11'], scroll: ['Automatic scrolling'],
    print: ['Print', 'Ctrl+P'], about: ['About'], exit: ['Exit'],
  };

  // A label of the author's own is the tooltip too (with labels hidden it
  // is the only place it shows); else the command's description.
  function commandTip(command) {
    const [text, key] = COMMAND_TIPS[command.id] || [command.id];
    const tip = command.label === command.defaultLabel || !command.label ? t(text) : command.label;
    return key ? `${tip} (${key})` : tip;
  }

  // The author's label; a label left at the tool's English default speaks
  // the book's language.
  function commandLabel(command) {
    return command.label === command.defaultLabel ? t(command.defaultLabel) : command.label;
  }

  function buildToolbar() {
    const toolbar = $('#toolbar');
    toolbar.hidden = !book.show.toolbar;
    toolbar.classList.toggle('no-labels', !book.show.buttonLabels);
    if (book.show.toolbarBackground && book.toolbarBackground) {
      toolbar.style.backgroundImage = `url("${book.toolbarBackground}")`;
    }
    const commands = $('#commands');
    for (const command of book.commands) {
      const label = commandLabel(command);
      const button = element('button', { type: 'button', class: 'command', 'data-command': command.id, title: commandTip(command) });
      if (!book.show.buttonLabels) button.setAttribute('aria-label', label);
      const img = element('img', { alt: '' });
      if (command.icon) keyedGlyph(command.icon, img);
      button.append(img, element('span', { class: 'label', text: label }));
      button.hidden = !command.shown;
      button.addEventListener('click', () => run(command.id));
      commands.append(button);
    }
    const more = element('button', { type: 'button', id: 'more', class: 'command', title: t('More commands'),
      'aria-label': t('More commands'), 'aria-haspopup': 'menu', 'aria-expanded': 'false', hidden: '' });
    more.append(element('span', { class: 'more-glyph', 'aria-hidden': 'true' }));
    more.addEventListener('click', (event) => { event.stopPropagation(); toggleMoreMenu(); });
    commands.after(more);
    new ResizeObserver(() => fitToolbar()).observe(toolbar);
    const logo = $('#logo');
    if (book.show.logo && book.logo.src) {
      const img = logo.querySelector('img');
      img.src = book.logo.src;
      img.style.width = `${book.logo.width}px`;
      img.style.height = `${book.logo.height}px`;
      const address = webAddress(book.logo.url);
      // The logo names the book's maker, and leads to its address.
      img.alt = book.product || book.title || (address ? new URL(address).host : '');
      if (address) logo.href = address;
      else logo.removeAttribute('href');
      logo.hidden = false;
    }
  }

  // Keeps the toolbar on one row: commands that do not fit leave it, last
  // first, for the menu of the "more" button.
  function fitToolbar() {
    const commands = $('#commands');
    const more = $('#more');
    const buttons = [...commands.querySelectorAll('.command')].filter((b) => !b.hidden);
    for (const b of buttons) b.classList.remove('overflowed');
    more.hidden = true;
    if (commands.scrollWidth <= commands.clientWidth + 1) {
      closeMoreMenu();
      return;
    }
    more.hidden = false;
    for (let i = buttons.length - 1; i >= 0 && commands.scrollWidth > commands.clientWidth + 1; --i) {
      buttons[i].classList.add('overflowed');
    }
    if (!$('#more-menu').hidden) openMoreMenu();
  }

  function closeMoreMenu() {
    const menu = $('#more-menu');
    if (menu.hidden) return;
    menu.hidden = true;
    $('#more').setAttribute('aria-expanded', 'false');
  }

  function openMoreMenu() {
    const menu = $('#more-menu');
    const more = $('#more');
    menu.replaceChildren();
    for (const button of document.querySelectorAll('#commands .command.overflowed')) {
      const id = button.dataset.command;
      const item = element('button', { type: 'button', role: 'menuitem', class: 'menu-item', 'data-menu-command': id,
        tabindex: '-1' });
      const img = button.querySelector('img');
      item.append(element('img', { alt: '', src: img.src || '' }), element('span', { text: button.querySelector('.label').textContent }));
      item.title = button.title;
      if (button.disabled) item.disabled = true;
      item.addEventListener('click', () => { closeMoreMenu(); run(id); });
      menu.append(item);
    }
    const box = more.getBoundingClientRect();
    const app = $('#app').getBoundingClientRect();
    menu.hidden = false;
    menu.style.top = `${box.bottom - app.top}px`;
    menu.style.left = `${Math.max(0, Math.min(box.right - app.left - menu.offsetWidth, app.width - menu.offsetWidth))}px`;
    more.setAttribute('aria-expanded', 'true');
    const first = menu.querySelector('.menu-item:not(:disabled)');
    if (first) first.focus();
  }

  function toggleMoreMenu() {
    if ($('#more-menu').hidden) openMoreMenu();
    else closeMoreMenu();
  }

  function onMenuKey(event) {
    const items = [...$('#more-menu').querySelectorAll('.menu-item:not(:disabled)')];
    const at = items.indexOf(document.activeElement);
    const go = (i) => { if (items.length) items[(i + items.length) % items.length].focus(); };
    if (event.key === 'ArrowDown') go(at + 1);
    else if (event.key === 'ArrowUp') go(at - 1);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(items.length - 1);
    else if (event.key === 'Escape' || event.key === 'Tab') {
      closeMoreMenu();
      $('#more').focus();
    } else return;
    event.preventDefault();
    event.stopPropagation();
  }

  function run(id) {
    const command = COMMANDS[id];
    if (command) command();
  }

  function setCommandState(id, { disabled, on } = {}) {
    const button = document.querySelector(`[data-command="${id}"]`);
    if (!button) return;
    if (disabled !== undefined) button.disabled = disabled;
    if (on !== undefined) {
      button.classList.toggle('on', on);
      button.setAttribute('aria-pressed', String(on));
    }
  }

  // ---- contents -----------------------------------------------------------

  function buildContents() {
    const root = element('ul', { class: 'tree', role: 'none' });
    const ancestors = []; // the open path of nodes, one per level
    // The list new children of node go in; made when the first one arrives.
    const childList = (node) => {
      if (!node) return root;
      if (!node.childList) {
        node.childList = element('ul', { role: 'group' });
        node.li.append(node.childList);
        node.expander.classList.remove('none');
        node.li.setAttribute('aria-expanded', 'false');
      }
      return node.childList;
    };
    book.contents.forEach((entry, index) => {
      ancestors.length = Math.min(ancestors.length, Math.max(0, entry.level));
      const parent = ancestors.length ? ancestors[ancestors.length - 1] : null;
      const li = element('li', { class: 'collapsed', role: 'treeitem', tabindex: '-1', 'aria-selected': 'false',
        'aria-level': String(ancestors.length + 1), 'aria-labelledby': `caption-${index}` });
      const expander = element('span', { class: 'expander none', 'aria-hidden': 'true' });
      const img = element('img', { class: 'node-image', alt: '' });
      const caption = element('span', { class: 'caption', id: `caption-${index}`, text: entry.caption });
      const row = element('div', { class: 'row', 'data-index': String(index), 'data-link': linkText(entry.link) },
        expander, img, caption);
      // A caption cut off by the pane shows in full as its tooltip.
      row.addEventListener('mouseenter', () => {
        if (caption.scrollWidth > caption.clientWidth && !row.title) row.title = entry.caption;
      });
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
        focusNode(node);
        clickNode(node);
      });
      row.addEventListener('dblclick', () => { if (node.children.length) setExpanded(node, !node.expanded); });
      expander.addEventListener('click', (event) => {
        event.stopPropagation();
        setExpanded(node, !node.expanded);
      });
    });
    for (const node of nodes) node.img.src = nodeImageUrl(node.image);
    if (nodes.length) nodes[0].li.tabIndex = 0;
    $('#contents').append(root);
    $('#contents').addEventListener('keydown', onTreeKey);
  }

  // ---- the tree by keyboard -----------------------------------------------

  let focused = null;
  const typeahead = { text: '', timer: null };

  function visibleNodes() {
    return nodes.filter((node) => {
      for (let p = node.parent; p; p = p.parent) if (!p.expanded) return false;
      return true;
    });
  }

  function focusNode(node, move = false) {
    if (!node) return;
    if (focused && focused !== node) focused.li.tabIndex = -1;
    focused = node;
    node.li.tabIndex = 0;
    if (move) {
      node.li.focus({ preventScroll: true });
      node.row.scrollIntoView({ block: 'nearest' });
    }
  }

  function onTreeKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const node = focused || nodes[0];
    if (!node) return;
    const shown = visibleNodes();
    const at = shown.indexOf(node);
    const key = event.key;
    if (key === 'ArrowDown') focusNode(shown[Math.min(shown.length - 1, at + 1)], true);
    else if (key === 'ArrowUp') focusNode(shown[Math.max(0, at - 1)], true);
    else if (key === 'Home') focusNode(shown[0], true);
    else if (key === 'End') focusNode(shown[shown.length - 1], true);
    else if (key === 'ArrowRight') {
      if (node.children.length && !node.expanded) setExpanded(node, true);
      else if (node.children.length) focusNode(node.children[0], true);
    } else if (key === 'ArrowLeft') {
      if (node.children.length && node.expanded) setExpanded(node, false);
      else if (node.parent) focusNode(node.parent, true);
    } else if (key === 'Enter' || key === ' ') {
      clickNode(node);
    } else if (key === '*') {
      for (const sibling of node.parent ? node.parent.children : nodes.filter((n) => !n.parent)) setExpanded(sibling, true);
    } else if (key.length === 1 && /\S/.test(key)) {
      clearTimeout(typeahead.timer);
      typeahead.text += key.toLocaleLowerCase();
      typeahead.timer = setTimeout(() => { typeahead.text = ''; }, 700);
      // From the node after this one, or from this one while a word grows.
      const from = typeahead.text.length > 1 ? at : at + 1;
      for (let k = 0; k < shown.length; ++k) {
        const candidate = shown[(from + k) % shown.length];
        if (candidate.entry.caption.toLocaleLowerCase().startsWith(typeahead.text)) {
          focusNode(candidate, true);
          break;
        }
      }
    } else return;
    event.preventDefault();
    event.stopPropagation();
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
    node.li.setAttribute('aria-expanded', String(expanded));
    if (expanded && (node.image === 0 || node.image === 2)) node.image += 1;
    if (!expanded && (node.image === 1 || node.image === 3)) node.image -= 1;
    node.img.src = nodeImageUrl(node.image);
  }

  function selectNode(node, reveal) {
    if (selected) {
      selected.row.classList.remove('selected');
      selected.li.setAttribute('aria-selected', 'false');
    }
    selected = node;
    if (!node) return;
    node.row.classList.add('selected');
    node.li.setAttribute('aria-selected', 'true');
    if (document.activeElement !== (focused && focused.li)) focusNode(node);
    if (reveal) {
      for (let p = node.parent; p; p = p.parent) setExpanded(p, true);
      node.row.scrollIntoView({ block: 'nearest' });
    }
  }

  function clickNode(node) {
    selectNode(node, false);
    groupChosen = node.children.length ? node : null;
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
      if (groupChosen && !(groupChosen.entry.link && groupChosen.entry.link.page === member)) groupChosen = null;
      if (book.options.autoSync) syncContents(member);
      recording = !startLoad;
      if (recording) {
        state.lastPage = currentPage;
        post('/api/state', { lastPage: currentPage, view: { lastScroll: pendingScroll || 0 } }).catch(() => {});
      }
    }
    startLoad = false;
    updateHistoryButtons();
    if (doc) prepareDocument(doc);
    if (doc && pendingMarks) {
      markWords(doc, pendingMarks);
      pendingMarks = null;
    }
    if (pendingScroll !== null) {
      const y = pendingScroll;
      pendingScroll = null;
      try { pageWindow().scrollTo(0, y); } catch { /* another site */ }
    }
    if (document.body.classList.contains('narrow') && member) showPane(false);
  }

  let scrollSave = null;
  function onPageScroll() {
    if (!recording) return;
    clearTimeout(scrollSave);
    scrollSave = setTimeout(() => {
      let y = 0;
      try { y = Math.round(pageWindow().scrollY); } catch { return; }
      post('/api/state', { view: { lastScroll: y } }).catch(() => {});
    }, 400);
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
    applyNight(doc);
    if (doc.bookloomPrepared) return;
    doc.bookloomPrepared = true;
    if (!book.options.contextMenu) doc.addEventListener('contextmenu', (event) => event.preventDefault());
    if (!book.options.copy) {
      for (const type of ['copy', 'cut', 'selectstart', 'dragstart']) {
        doc.addEventListener(type, (event) => event.preventDefault());
      }
    }
    doc.addEventListener('keydown', onKey);
    try { doc.defaultView.addEventListener('scroll', onPageScroll, { passive: true }); } catch { /* gone */ }
    // A link to an anchor of the same page changes the page without a load.
    try { doc.defaultView.addEventListener('hashchange', () => onPageLoad()); } catch { /* gone */ }
  }

  // Night reading darkens a light page by inverting it, pictures turned back.
  function applyNight(doc) {
    const root = doc.documentElement;
    if (!root) return;
    let style = doc.getElementById('bookloom-night-style');
    if (!night) {
      if (style) style.remove();
      return;
    }
    if (style) return;
    if (!isLightPage(doc)) return;
    style = doc.createElement('style');
    style.id = 'bookloom-night-style';
    style.textContent = 'html{filter:invert(0.92) hue-rotate(180deg);background:#fff}' +
      'img,video,picture,canvas,svg image,iframe,object,embed,[style*="background-image"]{filter:invert(1) hue-rotate(180deg)}';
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

  function setNight(on) {
    night = on;
    const button = $('#night');
    button.setAttribute('aria-pressed', String(on));
    button.classList.toggle('on', on);
    const doc = pageDocument();
    if (doc) applyNight(doc);
    document.body.classList.toggle('night', on);
    applyPalette();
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

  // Below this width of the window the contents pane lies over the page
  // and opens and closes with the Contents command.
  const NARROW_WIDTH = 600;

  function watchWidth() {
    let wasNarrow = null;
    new ResizeObserver(() => {
      const narrow = $('#app').getBoundingClientRect().width < NARROW_WIDTH;
      if (narrow === wasNarrow) return;
      wasNarrow = narrow;
      document.body.classList.toggle('narrow', narrow);
      if (narrow) showPane(false);
      else showPane(paneWanted);
    }).observe($('#app'));
  }
  let paneWanted = false;

  function togglePane() {
    const shown = $('#pane').hidden;
    if (!document.body.classList.contains('narrow')) paneWanted = shown;
    showPane(shown);
    if (shown && document.body.classList.contains('narrow')) (focused || nodes[0])?.li.focus();
  }

  function showView(name, focus) {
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

  function setupSplitter() {
    const pane = $('#pane');
    const splitter = $('#splitter');
    const remembered = state.view && Number.isInteger(state.view.contentsWidth) ? state.view.contentsWidth : null;
    splitter.setAttribute('aria-label', t('Resize the contents'));
    splitter.setAttribute('aria-valuemin', String(PANE_MIN));
    setPaneWidth(remembered ?? Math.max(PANE_MIN, book.contentsWidth), false);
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

  // ---- index ---------------------------------------------------------------

  // The pages' keywords, as compiled help lists them: the tab shows only
  // when some page has keywords.
  async function loadIndex() {
    let result;
    for (;;) {
      try {
        result = await (await fetch('/api/index')).json();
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

  let searchRun = 0;
  async function search(query) {
    const status = $('#search-status');
    const list = $('#search-results');
    const run = ++searchRun;
    if (!query.trim()) {
      list.replaceChildren();
      status.textContent = '';
      return;
    }
    status.textContent = t('Searching...');
    let result;
    for (;;) {
      const response = await fetch(`/api/search?q=${encodeURIComponent(query)}`);
      result = await response.json();
      if (run !== searchRun) return; // a newer search took over
      if (result.ready) break;
      // The index is still being built.
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    list.replaceChildren();
    status.textContent = result.total ? t('Pages found: %d', result.total) : t('No pages found');
    for (const hit of result.hits) {
      const link = element('a', { href: hit.url, 'data-page': hit.page, text: hit.caption });
      link.addEventListener('click', (event) => {
        event.preventDefault();
        pendingMarks = result.marks;
        openUrl(hit.url);
      });
      const count = element('span', { class: 'count', text: t('Matches: %d', hit.matches || 0) });
      const snippet = element('div', { class: 'snippet' });
      for (const part of hit.snippet) snippet.append(part.mark ? element('mark', { text: part.text }) : part.text);
      list.append(element('li', {}, link, count, snippet));
    }
  }

  // Marks the words found in a page; the first one is scrolled into view.
  function markWords(doc, marks) {
    const words = marks.filter((m) => m).sort((a, b) => b.length - a.length);
    if (!words.length || !doc.body) return;
    const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const unspaced = /[\u0E00-\u0E7F\u1100-\u11FF\u2E80-\u2FDF\u3040-\u30FF\u3100-\u31FF\u3400-\u4DBF\u4E00-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF66-\uFF9F]/u;
    // A word comes as its stem: the endings English adds to a stem are
    // marked with it.
    const endings = '(?:e|es|s|ed|ing|ings|er|ers|ion|ions|ation|ations|ly|ness|ment|ments|al|ies|ied|y)?';
    const pattern = words.map((w) => (unspaced.test(w) ? escape(w)
      : `(?<![\\p{L}\\p{N}])${escape(w)}${/^[a-z]+$/.test(w) ? endings : ''}(?![\\p{L}\\p{N}])`)).join('|');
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

  async function bookmarkOp(body) {
    state = await post('/api/bookmarks', body);
    renderBookmarks();
  }

  function iconButton(cls, label, glyph, action) {
    const button = element('button', { type: 'button', class: `icon ${cls}`, title: label, 'aria-label': label });
    button.append(element('span', { class: `glyph ${glyph}`, 'aria-hidden': 'true' }));
    button.addEventListener('click', action);
    return button;
  }

  function renderBookmarks(focusPage, focusClass) {
    const list = $('#bookmark-list');
    list.replaceChildren();
    state.bookmarks.forEach((bookmark, index) => {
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
        const finish = async (keep) => {
          if (done) return;
          done = true;
          const title = input.value.trim();
          if (keep && title && title !== bookmark.title) await bookmarkOp({ op: 'rename', page: bookmark.page, title });
          else renderBookmarks(bookmark.page, 'rename');
        };
        input.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') finish(true);
          else if (event.key === 'Escape') finish(false);
          else return;
          event.preventDefault();
          event.stopPropagation();
        });
        input.addEventListener('blur', () => finish(true));
        jump.replaceWith(input);
        input.focus();
        input.select();
      });
      const up = iconButton('move-up', t('Move up'), 'up', () =>
        bookmarkOp({ op: 'move', page: bookmark.page, index: index - 1 }).then(() => focusBookmark(bookmark.page, 'move-up')));
      const down = iconButton('move-down', t('Move down'), 'down', () =>
        bookmarkOp({ op: 'move', page: bookmark.page, index: index + 1 }).then(() => focusBookmark(bookmark.page, 'move-down')));
      up.disabled = index === 0;
      down.disabled = index === state.bookmarks.length - 1;
      const remove = iconButton('remove', t('Remove'), 'cross', () => bookmarkOp({ op: 'remove', page: bookmark.page }));
      item.append(rename, up, down, remove);
      list.append(item);
    });
    $('#bookmark-empty').textContent = state.bookmarks.length ? '' : t('No bookmarks yet');
    $('#bookmark-export').disabled = !state.bookmarks.length;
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
  function exportBookmarks() {
    const json = JSON.stringify({ bookloomBookmarks: 1, book: book.title || '', bookmarks: state.bookmarks }, null, 2);
    const link = element('a', { href: URL.createObjectURL(new Blob([json + '\n'], { type: 'application/json' })),
      download: `${(book.title || 'book').replace(/[\\/:*?"<>|]+/g, ' ').trim() || 'book'} bookmarks.json` });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  async function importBookmarks(file) {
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
        state = await post('/api/bookmarks', { op: 'add', page: b.page.slice(0, 1024), title: (b.title || b.page).slice(0, 1024) });
        ++added;
      } catch {
        break; // the list is full
      }
    }
    renderBookmarks();
    say(t('Bookmarks imported: %d', added));
  }

  // ---- print ----------------------------------------------------------------

  // Print prints the page on show; with a group of the contents chosen
  // (selected after the page was opened), all of the group's pages as one
  // document.
  let groupChosen = null;

  function groupPages(node) {
    const pages = [];
    const walk = (n) => {
      if (n.entry.link && n.entry.link.page && !pages.some((p) => p.page === n.entry.link.page)) pages.push(n.entry.link);
      n.children.forEach(walk);
    };
    walk(node);
    return pages;
  }

  async function printSelection() {
    if (groupChosen && groupChosen === selected && groupChosen.children.length) {
      await printGroup(groupChosen);
      return;
    }
    try { pageWindow().print(); } catch { window.print(); }
  }

  async function printGroup(node) {
    const links = groupPages(node);
    if (!links.length) return;
    const parser = new DOMParser();
    const head = [];
    const sections = [];
    for (const link of links) {
      const url = new URL(link.url.split('#')[0], location.href);
      let text = '';
      try {
        const response = await fetch(url);
        if (!response.ok) continue;
        text = await response.text();
      } catch {
        continue;
      }
      const doc = parser.parseFromString(text, 'text/html');
      // Addresses of each page are made absolute, as its own folder means them.
      for (const el of doc.querySelectorAll('[src],[href]')) {
        for (const name of ['src', 'href']) {
          const value = el.getAttribute(name);
          if (value && !value.startsWith('#')) {
            try { el.setAttribute(name, new URL(value, url).href); } catch { /* leave it */ }
          }
        }
      }
      for (const el of doc.querySelectorAll('script')) el.remove();
      for (const el of doc.head.querySelectorAll('style, link[rel~="stylesheet"]')) head.push(el.outerHTML);
      sections.push(`<section class="bookloom-print-page" data-page="${escapeHtml(link.page)}">${doc.body ? doc.body.innerHTML : ''}</section>`);
    }
    let frame = $('#print-frame');
    if (!frame) {
      frame = element('iframe', { id: 'print-frame', title: t('Print'), tabindex: '-1', 'aria-hidden': 'true' });
      document.body.append(frame);
    }
    const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
    frame.srcdoc = `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(node.entry.caption)}</title>` +
      `${[...new Set(head)].join('')}<style>.bookloom-print-page+.bookloom-print-page{break-before:page}</style></head>` +
      `<body>${sections.join('')}</body></html>`;
    await loaded;
    frame.dataset.ready = 'true';
    try { frame.contentWindow.print(); } catch { /* printing refused */ }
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

  // ---- colours --------------------------------------------------------------

  function parseColour(text) {
    const m = /rgba?\(([\d.]+)[, ]+([\d.]+)[, ]+([\d.]+)(?:[, /]+([\d.]+))?\)/.exec(text || '');
    if (m) return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
    const h = /^#([0-9a-f]{6})$/i.exec(text || '');
    if (h) return [0, 2, 4].map((i) => parseInt(h[1].slice(i, i + 2), 16)).concat(1);
    return null;
  }

  function luminance([r, g, b]) {
    const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  }

  function contrast(a, b) {
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  }

  const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  const mix = (a, b, f) => a.slice(0, 3).map((v, i) => v + (b[i] - v) * f);

  // fg, moved towards black or white (whichever the background allows) just
  // far enough to reach ratio against every colour of backs.
  function readable(fg, backs, ratio = 4.7) {
    const worst = (c) => Math.min(...backs.map((b) => contrast(c, b)));
    if (worst(fg) >= ratio) return fg;
    const dark = luminance(backs[0]) > 0.18;
    const target = dark ? [0, 0, 0] : [255, 255, 255];
    for (let f = 0.05; f <= 1.0001; f += 0.05) {
      const c = mix(fg, target, f);
      if (worst(c) >= ratio) return c;
    }
    return target;
  }

  const PALETTES = {
    light: { back: '#f3f4f6', text: '#1f2328', tools: '#f3f4f6', high: '#dbe7fb', highBorder: '#2f6fd0',
      highText: '#10243f', paneBack: '#ffffff' },
    dark: { back: '#1d2025', text: '#e4e6ea', tools: '#24282e', high: '#2f4a72', highBorder: '#6ea2f0',
      highText: '#ffffff', paneBack: '#1a1d21' },
  };
  const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');

  // The reader's own colours: the skin's, else the light or dark set the
  // system prefers; every text colour made readable on what it lies on.
  function applyPalette() {
    const base = book.skin ? {
      back: book.skin.colors.back, text: book.skin.colors.text, tools: book.skin.colors.tools, high: book.skin.colors.high,
      highBorder: book.skin.colors.highBorder, highText: book.skin.colors.highText,
      // The contents pane is a panel of the window: the skin's text colour
      // is meant for the skin's background, so the pane takes both.
      paneBack: book.skin.colors.back,
    } : PALETTES[darkQuery.matches ? 'dark' : 'light'];
    const c = Object.fromEntries(Object.entries(base).map(([k, v]) => [k, parseColour(v) || parseColour(PALETTES.light[k])]));
    const text = readable(c.text, [c.back, c.paneBack, c.tools]);
    const highText = readable(c.highText, [c.high]);
    const link = readable(c.highBorder, [c.paneBack, c.back]);
    const muted = readable(mix(text, c.paneBack, 0.3), [c.paneBack, c.back]);
    const dark = luminance(c.paneBack) < 0.18;
    const vars = {
      '--back': hex(c.back), '--text': hex(text), '--tools': hex(c.tools), '--high': hex(c.high),
      '--high-border': hex(c.highBorder), '--high-text': hex(highText), '--pane-back': hex(c.paneBack),
      '--link': hex(link), '--muted': hex(muted), '--line': hex(mix(c.paneBack, text, 0.22)),
      '--hover': hex(mix(c.tools, c.highBorder, 0.16)), '--pressed': hex(mix(c.tools, c.highBorder, 0.3)),
      '--focus': hex(readable(c.highBorder, [c.back, c.paneBack, c.tools], 3.2)),
      '--field': hex(dark ? mix(c.paneBack, [255, 255, 255], 0.06) : [255, 255, 255]),
      '--banner': hex(mix(c.paneBack, c.highBorder, 0.14)),
    };
    const root = document.documentElement;
    for (const [name, value] of Object.entries(vars)) root.style.setProperty(name, value);
    root.style.colorScheme = dark ? 'dark' : 'light';
    root.classList.toggle('dark-ui', dark);
  }

  // ---- skin ---------------------------------------------------------------

  // How much of the skin's caption bar stays in sight in a window.
  const SKIN_TOP_EDGE = 4;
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
    // In a window the window manager draws the title bar with the window's
    // controls: the skin's caption bar is lifted out of sight but for its
    // lower edge, which stays as the top of the skin's frame. Full screen
    // has no title bar, and there the skin's caption bar is whole, with its
    // close and maximise buttons (never minimise, which a page cannot do).
    const full = !!document.fullscreenElement;
    const lift = full ? 0 : Math.max(0, book.skin.captionHeight - SKIN_TOP_EDGE);
    const size = (img) => (img ? [img.naturalWidth, img.naturalHeight] : [0, 0]);
    const [cbw, cbh] = size(captionbar);
    const [bdw, bdh] = size(borders);
    const [btw, bth] = size(capbutton);
    const query = new URLSearchParams({
      w: width, h: height + lift, active: skin.active ? 1 : 0, max: document.fullscreenElement ? 1 : 0,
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
    context.translate(0, -lift);
    const images = { captionbar, borders, capbutton };
    const minimise = layout.buttons.minimise;
    const inside = (d, r) => r && d.x >= r.x - 1 && d.y >= r.y - 1 && d.x + d.w <= r.x + r.w + 1 && d.y + d.h <= r.y + r.h + 1;
    let buttonsDrawn = 0;
    for (const copy of layout.copies) {
      const img = images[copy.bitmap];
      if (!img) continue;
      if (copy.bitmap === 'capbutton') {
        if (!full || inside(copy.dest, minimise)) continue;
        ++buttonsDrawn;
      }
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
    if (full) {
      context.fillStyle = layout.captionText.color;
      context.font = `bold 13px ${getComputedStyle(document.documentElement).fontFamily}`;
      context.textBaseline = 'top';
      const caption = book.title || '';
      const textWidth = context.measureText(caption).width;
      context.fillText(caption, Math.floor((width - textWidth) / 2), layout.captionText.y);
    }
    context.setTransform(1, 0, 0, 1, 0, 0);

    for (const button of document.querySelectorAll('.skin-button')) {
      const rect = layout.buttons[button.dataset.skinButton];
      const usable = full && rect && rect.w > 0 && rect.h > 0 && button.dataset.skinButton !== 'minimise';
      button.hidden = !usable;
      if (!usable) continue;
      Object.assign(button.style, { left: `${rect.x}px`, top: `${rect.y - lift}px`, width: `${rect.w}px`, height: `${rect.h}px` });
      button.title = button.dataset.skinButton === 'close' ? t('Close')
        : (document.fullscreenElement ? t('Restore') : t('Maximize'));
    }
    const panel = layout.panel;
    Object.assign($('#app').style, {
      left: `${panel.x}px`, top: `${panel.y - lift}px`, width: `${Math.max(0, panel.w)}px`, height: `${Math.max(0, panel.h)}px`,
    });
    const region = layout.region;
    document.body.style.clipPath = region.rounded && full
      ? `inset(0 round ${region.ellipse / 2}px ${region.ellipse / 2}px 0 0)` : '';
    document.body.dataset.skin = 'drawn';
    canvas.dataset.pieces = String(layout.copies.length);
    canvas.dataset.buttons = String(buttonsDrawn);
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
      (event.altKey && (key === 'n' || key === 'N') && 'night') ||
      null;
    if (command) {
      event.preventDefault();
      if (command === 'bookmark') {
        showView('bookmarks', false);
        addBookmark();
      } else if (command === 'night') {
        setNight(!night);
        post('/api/state', { view: { night: night ? 1 : 0 } }).catch(() => {});
      } else {
        run(command);
      }
      return;
    }
    if (key === 'Escape') {
      if (!$('#more-menu').hidden) closeMoreMenu();
      else if (!$('#about').hidden) closeAbout();
      else if (document.body.classList.contains('narrow') && !$('#pane').hidden) showPane(false);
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
    const scroll = state.view && Number.isInteger(state.view.lastScroll) ? state.view.lastScroll : 0;
    if (lastKey === start && last.indexOf('#') < 0 && scroll <= 0) return;
    const node = nodeByPage.get(lastKey);
    const link = $('#resume-link');
    link.textContent = t('Continue reading: %s', node ? node.entry.caption : last);
    link.href = memberUrl(last);
    link.addEventListener('click', (event) => {
      event.preventDefault();
      $('#resume').hidden = true;
      pendingScroll = scroll > 0 ? scroll : null;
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
      tab.textContent = t({ contents: 'Contents', search: 'Search', index: 'Index', bookmarks: 'Bookmarks' }[tab.dataset.view]);
      tab.setAttribute('aria-controls', document.querySelector(`.view[data-view="${tab.dataset.view}"]`).id);
      tab.addEventListener('click', () => showView(tab.dataset.view, true));
    }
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
    // Results as one types, after a short pause.
    let typing = null;
    $('#search').addEventListener('input', () => {
      clearTimeout(typing);
      typing = setTimeout(() => search($('#search').value), 350);
    });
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
      setNight(!night);
      post('/api/state', { view: { night: night ? 1 : 0 } }).catch(() => {});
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

    applyPalette();
    darkQuery.addEventListener('change', () => { if (!book.skin) applyPalette(); });
    buildToolbar();
    buildContents();
    setupSplitter();
    paneWanted = book.options.showContents;
    showPane(book.options.showContents);
    watchWidth();
    setNight(!!(state.view && state.view.night));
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
    if (book.start) {
      startLoad = !book.start.external && !book.start.missing;
      openLink(book.start);
    }
    document.body.dataset.ready = 'true';
    loadIndex();
  }

  start().catch((error) => {
    document.body.textContent = String(error);
  });
})();
