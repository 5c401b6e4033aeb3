// Marks in the page on show: what a search matched, and find in page, with
// the keys that step from one mark to the next.
import { $ } from './shared.js';
import { pageDocument, t } from './helpers.js';
import { request } from './backend.js';

const UNSPACED = /[\u0E00-\u0E7F\u1100-\u11FF\u2E80-\u2FDF\u3040-\u30FF\u3100-\u31FF\u3400-\u4DBF\u4E00-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF66-\uFF9F]/u;
const WORD = /[\p{L}\p{N}]/u;

// The marks of the page on show, in the page's order, and the current one.
const current = { marks: [], index: -1, kind: '' };

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The pattern of one text to mark: blanks match any white space; a text that
// begins or ends with a letter or digit of a spaced script matches whole words.
function patternOf(text, words) {
  const body = escape(text).replace(/\s+/g, '\\s+');
  if (!words) return body;
  const first = text[0];
  const last = text[text.length - 1];
  const before = WORD.test(first) && !UNSPACED.test(first) ? '(?<![\\p{L}\\p{N}])' : '';
  const after = WORD.test(last) && !UNSPACED.test(last) ? '(?![\\p{L}\\p{N}])' : '';
  return `${before}${body}${after}`;
}

// Removes the marks of one kind from doc.
export function clearMarks(doc, kind) {
  if (!doc || !doc.body) return;
  for (const mark of [...doc.querySelectorAll(`mark.bookloom-${kind}`)]) {
    const parent = mark.parentNode;
    mark.replaceWith(...mark.childNodes);
    parent.normalize();
  }
  if (current.kind === kind) Object.assign(current, { marks: [], index: -1, kind: '' });
}

// Marks every occurrence of the texts in doc (the longest first where they
// overlap), letter case ignored; the first mark is scrolled into view.
// words: texts match whole words only. Returns the number of marks.
export function markTexts(doc, texts, { kind = 'mark', words = true } = {}) {
  clearMarks(doc, kind);
  const wanted = [...new Set(texts.filter((text) => text && text.trim()))].sort((a, b) => b.length - a.length);
  if (!wanted.length || !doc || !doc.body) return 0;
  const expression = new RegExp(wanted.map((text) => patternOf(text.trim(), words)).join('|'), 'giu');
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT, {
    acceptNode: (n) => (n.parentNode && /^(SCRIPT|STYLE|MARK|TEXTAREA)$/.test(n.parentNode.nodeName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  const textNodes = [];
  while (walker.nextNode()) textNodes.push(walker.currentNode);
  const marks = [];
  for (const text of textNodes) {
    const value = text.nodeValue;
    expression.lastIndex = 0;
    if (!expression.test(value)) continue;
    expression.lastIndex = 0;
    const fragment = doc.createDocumentFragment();
    let at = 0;
    for (const match of value.matchAll(expression)) {
      if (!match[0]) continue;
      fragment.append(value.slice(at, match.index));
      const mark = doc.createElement('mark');
      mark.className = `bookloom-mark bookloom-${kind}`;
      mark.textContent = match[0];
      fragment.append(mark);
      marks.push(mark);
      at = match.index + match[0].length;
    }
    fragment.append(value.slice(at));
    text.replaceWith(fragment);
  }
  Object.assign(current, { marks, index: -1, kind });
  if (marks.length) stepMark(1);
  return marks.length;
}

// Goes to the next (step 1) or previous (-1) mark of the page, round the end.
export function stepMark(step) {
  const marks = current.marks.filter((mark) => mark.isConnected);
  if (!marks.length) return false;
  if (current.index >= 0 && current.marks[current.index]) current.marks[current.index].removeAttribute('data-current');
  current.marks = marks;
  current.index = current.index < 0 ? 0 : (current.index + step + marks.length) % marks.length;
  const mark = marks[current.index];
  mark.setAttribute('data-current', '');
  mark.style.outline = '2px solid #d9480f';
  for (const other of marks) if (other !== mark) other.style.outline = '';
  mark.scrollIntoView({ block: 'center' });
  const status = current.kind === 'find' ? $('#find-status') : null;
  if (status) status.textContent = t('%d of %d', current.index + 1, marks.length);
  return true;
}

// Marks in the page on show what the search matched there, as the index
// reads it: the words by their stems and starts, phrases whole.
export async function markSearch(doc, pending) {
  let result;
  try {
    const query = `q=${encodeURIComponent(pending.query)}&page=${encodeURIComponent(pending.page)}${pending.prefix ? '&prefix=1' : ''}`;
    result = await (await request('marks', query)).json();
  } catch {
    return;
  }
  if (doc !== pageDocument() || !result.marks) return;  // another page came meanwhile
  markTexts(doc, result.marks, { kind: 'search' });
}

// Find in page: the page's own text, as typed.
export function findInPage(text) {
  const doc = pageDocument();
  const status = $('#find-status');
  if (!doc) return;
  if (!text.trim()) {
    clearMarks(doc, 'find');
    status.textContent = '';
    return;
  }
  if (!markTexts(doc, [text], { kind: 'find', words: false })) status.textContent = t('No matches in this page');
}
