// Where the links of the book's pages lead. A page of the book always opens
// in the page frame, whatever window its link, form or script aims at (the
// top, the parent, a new one); an address of the web or of mail opens in the
// system's browser or mail program, and only when the reader clicked it.
import { $ } from './shared.js';
import { isBookPath, post, say, t } from './helpers.js';
import { readerPath } from './backend.js';

let openInFrame = () => {};

// open(url) shows a page of the book in the frame (pages.js gives it).
export function setupLinks(open) {
  openInFrame = open;
  // A script or form of a page that sends the whole window somewhere
  // (top.location, target="_top"): the reader's window stays, the page
  // opens in the frame, and a foreign address is not followed.
  if (window.navigation) window.navigation.addEventListener('navigate', onReaderNavigate);
}

export function isBookAddress(url) {
  return url.origin === location.origin && isBookPath(url.pathname);
}

function isOutside(url) {
  return url.protocol === 'mailto:' || ((url.protocol === 'http:' || url.protocol === 'https:') && url.origin !== location.origin);
}

let lastOutside = { url: '', at: 0 };

// Hands an address of the web or of mail to the system.
export async function openOutside(address) {
  const now = Date.now();
  // A double click opens it once.
  if (lastOutside.url === address && now - lastOutside.at < 1500) return;
  lastOutside = { url: address, at: now };
  let shown = address;
  try { shown = new URL(address).protocol === 'mailto:' ? address.slice(7) : new URL(address).host; } catch { /* as it is */ }
  try {
    await post('open', { url: address });
    say(t('Opening in your browser: %s', shown));
  } catch {
    say(t('This address cannot be opened: %s', shown), 4000);
  }
}

function onReaderNavigate(event) {
  const url = new URL(event.destination.url);
  if (url.origin === location.origin && url.pathname === readerPath) return; // the reader itself
  if (event.downloadRequest !== null && event.downloadRequest !== undefined) return; // a file saved
  if (event.navigationType === 'reload' || event.navigationType === 'traverse' || !event.cancelable) return;
  event.preventDefault();
  if (isBookAddress(url)) openInFrame(url.href);
  else if (isOutside(url) && event.userInitiated) openOutside(url.href);
  else if (isOutside(url)) say(t('A page tried to open %s', url.host || url.href), 4000);
}

// The window a target name picks from a page's window: true when it would
// leave the book's pages (the reader's own window, or a new one).
function leavesPages(target, view) {
  if (!target || target === '_self') return false;
  if (target === '_top' || target === '_blank') return true;
  if (target === '_parent') return view.parent === window || view === window;
  if (target === 'page') return false; // the frame itself
  return !findFrame($('#page').contentWindow, target);
}

function findFrame(view, name) {
  try {
    if (view.name === name) return view;
    for (let i = 0; i < view.frames.length; ++i) {
      const found = findFrame(view.frames[i], name);
      if (found) return found;
    }
  } catch { /* a frame of another site */ }
  return null;
}

function targetOf(element, doc) {
  const own = element.getAttribute('target');
  if (own !== null) return own.trim().toLowerCase();
  const base = doc.querySelector('base[target]');
  return base ? base.getAttribute('target').trim().toLowerCase() : '';
}

function linkAddress(link) {
  const href = link.href;
  // An SVG link's address is an animated string, relative to the page.
  const text = typeof href === 'string' ? href : href && href.baseVal;
  try {
    return new URL(text, link.ownerDocument.baseURI);
  } catch {
    return null;
  }
}

// Called with every document shown in the page frame, and with the
// documents of its own frames.
export function watchLinks(doc) {
  if (!doc || doc.bookloomLinks) return;
  doc.bookloomLinks = true;
  const view = doc.defaultView;
  // Last, so that a page's own handler that takes the click keeps it.
  view.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target.closest && event.target.closest('a[href], area[href]');
    if (!link) return;
    const url = linkAddress(link);
    if (!url) return;
    if (isOutside(url)) {
      event.preventDefault();
      openOutside(url.href);
      return;
    }
    // A new tab or window asked for with a key is the reader's wish; the
    // server opens the reader around the page there.
    if (event.ctrlKey || event.shiftKey || event.metaKey) return;
    if (url.origin === location.origin && leavesPages(targetOf(link, doc), view)) {
      event.preventDefault();
      openInFrame(url.href);
    }
  });
  view.addEventListener('submit', (event) => {
    if (event.defaultPrevented) return;
    const form = event.target;
    const submitter = event.submitter;
    const target = (submitter && submitter.getAttribute('formtarget')) ?? targetOf(form, doc);
    if (!leavesPages(target.trim().toLowerCase(), view)) return;
    // Sent to the frame instead, as the page's own form.
    const old = [form.getAttribute('target'), submitter && submitter.getAttribute('formtarget')];
    form.setAttribute('target', 'page');
    if (submitter && old[1] !== null) submitter.setAttribute('formtarget', 'page');
    setTimeout(() => {
      if (old[0] === null) form.removeAttribute('target');
      else form.setAttribute('target', old[0]);
      if (submitter && old[1] !== null) submitter.setAttribute('formtarget', old[1]);
    }, 0);
  });
  // window.open of a page of the book opens it in the frame; of the web, in
  // the system's browser when the reader clicked.
  try {
    const open = view.open.bind(view);
    view.open = (address, target, features) => {
      let url = null;
      try { url = new URL(address, doc.baseURI); } catch { /* as the browser reads it */ }
      if (url && url.origin === location.origin && leavesPages((target || '_blank').toLowerCase(), view)) {
        openInFrame(url.href);
        return null;
      }
      if (url && isOutside(url)) {
        if (navigator.userActivation && navigator.userActivation.isActive) openOutside(url.href);
        else say(t('A page tried to open %s', url.host || url.href), 4000);
        return null;
      }
      return open(address, target, features);
    };
  } catch { /* a window that keeps its own */ }
  // Navigations of the frame itself to the web: a form or a script of the
  // page; links were taken above.
  if (view.navigation) {
    view.navigation.addEventListener('navigate', (event) => {
      if (!event.cancelable || event.navigationType === 'traverse' || event.navigationType === 'reload') return;
      let url;
      try { url = new URL(event.destination.url); } catch { return; }
      if (!isOutside(url)) return;
      event.preventDefault();
      if (event.userInitiated) openOutside(url.href);
      else say(t('A page tried to open %s', url.host || url.href), 4000);
    });
  }
  // The page's own frames, as each loads.
  for (const inner of doc.querySelectorAll('iframe, frame')) {
    const prepare = () => { try { watchLinks(inner.contentDocument); } catch { /* another site */ } };
    inner.addEventListener('load', prepare);
    prepare();
  }
}
