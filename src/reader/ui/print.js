// Printing a page or a group of pages.
import { $, reader } from './shared.js';
import { element, pageWindow, t } from './helpers.js';
import { escapeHtml } from './pages.js';
import { groupLinks } from './contents.js';

// Print prints the page on show; with a group of the contents chosen
// (selected after the page was opened), all of the group's pages as one
// document.

export async function printSelection() {
  if (reader.groupChosen && reader.groupChosen === reader.selected && reader.groupChosen.childCount) {
    await printGroup(reader.groupChosen);
    return;
  }
  try { pageWindow().print(); } catch { window.print(); }
}

async function printGroup(node) {
  const links = await groupLinks(node);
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
