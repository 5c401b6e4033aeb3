// The splash, the about dialog and the end of reading.
import { $, reader } from './shared.js';
import { element, post, t } from './helpers.js';
import { watchLinks } from './links.js';
import { applyNight } from './pages.js';
import { closeModal, isModalOpen, openModal, watchModalFrame } from './modal.js';

export function showSplash() {
  if (!reader.book.show.splash || !reader.book.splash.src) return;
  const splash = $('#splash');
  splash.querySelector('img').src = reader.book.splash.src;
  splash.hidden = false;
  const hide = () => { splash.hidden = true; };
  setTimeout(hide, Math.max(1, reader.book.splash.time) * 1000);
  splash.addEventListener('click', hide, { once: true });
}

function hideAbout() {
  $('#about').hidden = true;
  $('#about-body').replaceChildren();
}

export function closeAbout() {
  if (isModalOpen($('#about'))) closeModal($('#about'));
  else hideAbout();
}

function isCloseAddress(url) {
  try {
    return new URL(url, location.href).pathname.toUpperCase() === reader.book.about.closeUrl.toUpperCase();
  } catch {
    return false;
  }
}

export function openAbout() {
  const about = reader.book.about;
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
      if (!reader.book.options.contextMenu) doc.addEventListener('contextmenu', (event) => event.preventDefault());
      watchLinks(doc);
      watchModalFrame(doc);
      applyNight(doc);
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
      element('h3', { text: reader.book.title || '' }),
      element('div', { text: reader.book.product || '' }),
      element('div', { text: reader.book.copyright || '' }));
    body.append(plain);
  }
  $('#about').hidden = false;
  if (!isModalOpen($('#about'))) openModal($('#about'), { initial: $('#about-close'), onClose: hideAbout });
}

export async function exitReader() {
  try {
    await post('exit');
  } catch { /* the reader may already be gone */ }
  if (reader.live) reader.live.close();
  const closed = $('#closed');
  closed.textContent = t('The book is closed. You may close this window.');
  closed.hidden = false;
  window.close();
}
