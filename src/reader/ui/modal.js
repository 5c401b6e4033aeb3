// Dialogs of the reader: while one is open the rest of the window is inert,
// the focus is inside it and Tab goes round its controls (those of a page in
// a frame of the dialog included), Escape closes it, and the focus goes back
// to where it was when it opened.
const open = [];

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, iframe, [tabindex]:not([tabindex="-1"])';

function focusables(root) {
  return [...root.querySelectorAll(FOCUSABLE)].filter((el) => !el.hidden && el.getClientRects().length);
}

// The dialog's own controls in order; a frame stands for the controls of
// its page.
function stops(dialog) {
  return focusables(dialog.box);
}

function onKey(event, doc) {
  const dialog = open[open.length - 1];
  if (!dialog) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    closeModal(dialog.box);
    return;
  }
  if (event.key !== 'Tab') return;
  const list = stops(dialog);
  if (!list.length) {
    event.preventDefault();
    return;
  }
  if (doc !== document) {
    // Inside a frame of the dialog: leaving its page's first or last
    // control goes on to the dialog's own.
    const inner = focusables(doc);
    const at = inner.indexOf(doc.activeElement);
    const frameAt = list.findIndex((el) => el.tagName === 'IFRAME' && el.contentDocument === doc);
    if (event.shiftKey && at <= 0) {
      event.preventDefault();
      list[(frameAt - 1 + list.length) % list.length].focus();
    } else if (!event.shiftKey && (at < 0 || at === inner.length - 1)) {
      event.preventDefault();
      list[(frameAt + 1) % list.length].focus();
    }
    return;
  }
  const at = list.indexOf(document.activeElement);
  const next = event.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : (at + 1) % list.length;
  event.preventDefault();
  list[next].focus();
}

const keyHandler = (event) => onKey(event, document);
document.addEventListener('keydown', keyHandler, true);

// A page shown in a frame of an open dialog takes the same keys.
export function watchModalFrame(doc) {
  doc.addEventListener('keydown', (event) => onKey(event, doc), true);
}

// Opens box (shown by the caller) as a modal dialog; initial takes the
// focus; onClose runs when it is closed by Escape or closeModal.
export function openModal(box, { initial, onClose } = {}) {
  const opener = document.activeElement;
  // The message line stays out of it: what it says is still heard.
  const others = [...document.body.children].filter((el) => el !== box && !el.contains(box) && !el.inert && el.id !== 'message');
  for (const el of others) el.inert = true;
  open.push({ box, opener, onClose, others });
  const first = initial || focusables(box)[0];
  if (first) first.focus();
}

export function isModalOpen(box) {
  return open.some((dialog) => dialog.box === box);
}

export function closeModal(box) {
  const index = open.findIndex((dialog) => dialog.box === box);
  if (index < 0) return;
  const [dialog] = open.splice(index, 1);
  for (const el of dialog.others) el.inert = false;
  if (dialog.onClose) dialog.onClose();
  // Back where the focus was; a menu item that opened it is gone, and its
  // menu's button stands for it.
  let back = dialog.opener;
  if (back && back.closest && back.closest('#more-menu')) back = document.querySelector('#more');
  if (back && back.isConnected && back.getClientRects().length && typeof back.focus === 'function') back.focus();
}
