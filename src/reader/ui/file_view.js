// A web book opened from the disk (file:). There the browser runs none of
// the reader's modules and reads no file by fetch, so this plain script
// shows what it can without them: the contents (from data/contents.js) and
// the pages, with a note that search needs the book served by a web server.
(function fileView() {
  'use strict';
  if (location.protocol !== 'file:') return;
  const data = window.bookloomWebBook;
  const texts = (data && data.book && data.book.texts) || {};
  const text = (key) => (Object.prototype.hasOwnProperty.call(texts, key) ? texts[key] : key);

  function show() {
    const byParent = new Map();
    for (const group of (data && data.contents && data.contents.groups) || []) byParent.set(group.parent, group.nodes);
    const frame = document.getElementById('page');
    const open = (url) => { frame.src = url; };

    function list(parent) {
      const ul = document.createElement('ul');
      ul.setAttribute('role', parent < 0 ? 'none' : 'group');
      for (const node of byParent.get(parent) || []) {
        const li = document.createElement('li');
        li.setAttribute('role', 'treeitem');
        const link = node.link && !node.link.missing ? node.link : null;
        const label = document.createElement(link ? 'a' : 'span');
        label.className = 'node-label';
        label.textContent = node.caption;
        label.dataset.link = link ? (link.page || link.url) : '';
        if (link) {
          label.href = link.url;
          if (link.external) {
            label.target = '_blank';
            label.rel = 'noopener';
          } else {
            label.target = 'page';
          }
        }
        li.append(label);
        if (node.children > 0) li.append(list(node.index));
        ul.append(li);
      }
      return ul;
    }

    document.title = (data && data.book && data.book.title) || document.title;
    const contents = document.getElementById('contents');
    contents.replaceChildren(list(-1));
    contents.classList.add('file-view');
    const width = data && data.book && data.book.contentsWidth;
    document.getElementById('pane').style.width = `${width > 0 ? width : 260}px`;
    const note = document.createElement('p');
    note.id = 'file-note';
    note.setAttribute('role', 'note');
    note.textContent = text('Search needs the book served by a web server; opened from the disk it shows the pages and the contents.');
    contents.before(note);
    for (const tab of document.querySelectorAll('#pane-tabs .tab')) tab.hidden = tab.dataset.view !== 'contents';
    const start = data && data.book && data.book.start;
    if (start && start.url && !start.external) open(start.url);
    if (!data) note.textContent = text('This web book is missing its data folder.');
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();
})();
