// Small helpers the reader's modules share: texts, addresses, requests,
// messages.
import { $, reader } from './shared.js';
import { bookPath, send } from './backend.js';

// A text of the reader in the book's language; %d and %s take args in order.
export function t(key, ...args) {
  let text = Object.prototype.hasOwnProperty.call(reader.texts, key) ? reader.texts[key] : key;
  // A function replacer, so that a "$&" in a caption is not a pattern.
  for (const arg of args) text = text.replace(/%[ds]/, () => String(arg));
  return text.replace(/%%/g, '%');
}

export function element(tag, attributes = {}, ...children) {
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
export function webAddress(url) {
  if (!url) return null;
  try {
    const parsed = new URL(url);
    return ['http:', 'https:', 'mailto:', 'ftp:'].includes(parsed.protocol) ? parsed.href : null;
  } catch {
    return null;
  }
}

// One of the reader's commands ("state", "bookmarks", "open", ...).
export async function post(command, body) {
  const response = await send(command, body);
  if (!response.ok) throw new Error(`${command}: ${response.status}`);
  const json = await response.json();
  noteUnsaved(json);
  return json;
}

// The reader's state answers with "unsaved" while a change of bookmarks or
// of the reading position could not be written to disk: the reader keeps it
// and writes it with a later change. The reader says so once, and again
// when it is written after all.
let unsavedShown = false;
function noteUnsaved(json) {
  if (!json || typeof json !== 'object' || !('bookmarks' in json)) return;
  if (json.unsaved && !unsavedShown) {
    unsavedShown = true;
    say(t('Bookmarks cannot be saved (%s); they are kept while the reader runs', json.unsaved), 8000);
  } else if (!json.unsaved && unsavedShown) {
    unsavedShown = false;
    say(t('Bookmarks saved'));
  }
}

let messageTimer = null;
export function say(text, duration = 1800) {
  const box = $('#message');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { box.hidden = true; }, duration);
}

// "a\b c.htm#x" -> "/book/a/b%20c.htm#x" (under the web book's own path in a web book)
export function memberUrl(member) {
  const hash = member.indexOf('#');
  const page = hash < 0 ? member : member.slice(0, hash);
  const fragment = hash < 0 ? '' : member.slice(hash);
  return bookPath + page.split('\\').map(encodeURIComponent).join('/') + fragment;
}

// Whether an address path is one of the book's pages.
export function isBookPath(pathname) {
  return pathname.startsWith(bookPath);
}

// The member name of a /book/ address path, or ''.
export function memberOfPath(pathname) {
  if (!isBookPath(pathname)) return '';
  try {
    return decodeURIComponent(pathname.slice(bookPath.length)).replace(/\//g, '\\');
  } catch {
    return '';
  }
}

export function pageDocument() {
  try {
    return $('#page').contentDocument;
  } catch {
    return null; // a page of another site
  }
}

export function pageWindow() {
  return $('#page').contentWindow;
}

export function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

// The state of a toolbar command's button, where the toolbar has one.
export function setCommandState(id, { disabled, on } = {}) {
  const button = document.querySelector(`[data-command="${id}"]`);
  if (!button) return;
  if (disabled !== undefined) button.disabled = disabled;
  if (on !== undefined) {
    button.classList.toggle('on', on);
    button.setAttribute('aria-pressed', String(on));
  }
}
