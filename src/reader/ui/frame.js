// Opening an address in the page frame: a page of the book, the server's
// page for one that is missing, or an address of the web outside.
import { $ } from './shared.js';
import { isBookPath, memberUrl } from './helpers.js';
import { openOutside } from './links.js';

export function openLink(link) {
  if (!link) return;
  if (link.external) {
    openOutside(link.url);
    return;
  }
  // A page that is not in the book: the server's page says so, in the frame.
  openUrl(link.missing ? memberUrl(link.missing) : link.url);
}

export function openUrl(url) {
  const frame = $('#page');
  try {
    const current = frame.contentWindow.location;
    if (current.origin === location.origin && isBookPath(current.pathname)) {
      current.assign(url);
      return;
    }
  } catch { /* another site on show */ }
  frame.src = url;
}
