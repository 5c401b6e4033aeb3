// Printing a page or a group of pages.
import { $, reader } from './shared.js';
import { element, escapeHtml, pageWindow, say, t } from './helpers.js';
import { closeModal, openModal } from './modal.js';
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

// Above this many pages the reader asks before gathering them.
const ASK_ABOVE = 50;
// Pages fetched at once while gathering.
const PARALLEL = 4;

// The dialog that asks, then shows how far the gathering is; resolves true
// when the reader chose to print, false when they declined or cancelled.
function printDialog(caption, count) {
  const dialog = $('#print-dialog');
  const go = $('#print-go');
  const cancel = $('#print-cancel');
  const progress = $('#print-progress');
  const job = { cancelled: false, answer: null };
  job.answered = new Promise((resolve) => { job.answer = resolve; });
  $('#print-title').textContent = t('Print %d pages?', count);
  $('#print-caption').textContent = caption;
  go.textContent = t('Print');
  cancel.textContent = t('Cancel');
  progress.max = count;
  progress.value = 0;
  const asking = count > ASK_ABOVE;
  progress.hidden = asking;
  go.hidden = !asking;
  dialog.hidden = false;
  const stop = () => { job.cancelled = true; job.answer(false); };
  go.onclick = () => {
    job.answer(true);
    job.show(0);
    cancel.focus();
  };
  cancel.onclick = () => closeModal(dialog);
  job.show = (done) => {
    go.hidden = true;
    progress.hidden = false;
    progress.value = done;
    $('#print-title').textContent = t('Gathering pages: %d of %d', done, count);
  };
  job.close = () => closeModal(dialog);
  openModal(dialog, { initial: asking ? go : cancel, onClose: () => { dialog.hidden = true; stop(); } });
  if (!asking) {
    job.answer(true);
    job.show(0);
  }
  return job;
}

// One page of a group, fetched and read, its addresses made absolute as its
// own folder means them; null when it cannot be had.
async function gather(link, parser) {
  const url = new URL(link.url.split('#')[0], location.href);
  let text = '';
  try {
    const response = await fetch(url);
    if (!response.ok) return null;
    text = await response.text();
  } catch {
    return null;
  }
  const doc = parser.parseFromString(text, 'text/html');
  for (const el of doc.querySelectorAll('[src],[href]')) {
    for (const name of ['src', 'href']) {
      const value = el.getAttribute(name);
      if (value && !value.startsWith('#')) {
        try { el.setAttribute(name, new URL(value, url).href); } catch { /* leave it */ }
      }
    }
  }
  for (const el of doc.querySelectorAll('script')) el.remove();
  return { page: link.page, styles: [...doc.head.querySelectorAll('style, link[rel~="stylesheet"]')].map((el) => el.outerHTML), body: doc.body };
}

// The group's pages are counted first; many are printed only when the
// reader says so. They are gathered a few at a time into one document, the
// window answering meanwhile, and the gathering can be cancelled.
async function printGroup(node) {
  const links = await groupLinks(node);
  if (!links.length) return;
  const job = printDialog(node.entry.caption, links.length);
  if (!(await job.answered)) return;
  const old = $('#print-frame');
  if (old) old.remove();
  const frame = element('iframe', { id: 'print-frame', title: t('Print'), tabindex: '-1', 'aria-hidden': 'true' });
  const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  frame.srcdoc = `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(node.entry.caption)}</title>` +
    '<style>.bookloom-print-page+.bookloom-print-page{break-before:page}</style></head><body></body></html>';
  document.body.append(frame);
  await loaded;
  const doc = frame.contentDocument;
  const parser = new DOMParser();
  const styles = new Set();
  const ready = new Array(links.length);
  let next = 0;
  let placed = 0;
  let done = 0;
  // Pages go into the document in the group's order, as they come in.
  const place = () => {
    for (; placed < links.length && ready[placed] !== undefined; ++placed) {
      const page = ready[placed];
      ready[placed] = null;
      if (!page) continue;
      for (const style of page.styles) {
        if (styles.has(style)) continue;
        styles.add(style);
        doc.head.insertAdjacentHTML('beforeend', style);
      }
      const section = doc.createElement('section');
      section.className = 'bookloom-print-page';
      section.dataset.page = page.page;
      if (page.body) section.append(...[...page.body.childNodes].map((child) => doc.adoptNode(child)));
      doc.body.append(section);
    }
  };
  const worker = async () => {
    while (!job.cancelled && next < links.length) {
      const at = next++;
      ready[at] = await gather(links[at], parser);
      if (job.cancelled) return;
      place();
      job.show(++done);
      // The window answers between pages.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  };
  await Promise.all(Array.from({ length: Math.min(PARALLEL, links.length) }, worker));
  if (job.cancelled) {
    frame.remove();
    say(t('Printing cancelled'));
    return;
  }
  job.close();
  frame.dataset.ready = 'true';
  try { frame.contentWindow.print(); } catch { /* printing refused */ }
}
