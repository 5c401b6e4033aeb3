// The toolbar and its commands.
import { $, reader } from './shared.js';
import { element, pageWindow, t, webAddress } from './helpers.js';
import { openLink } from './frame.js';
import { cycleFont, goHistory, goNeighbour, toggleFullscreen, toggleScroll } from './pages.js';
import { showView, togglePane } from './pane.js';
import { printSelection } from './print.js';
import { exitReader, openAbout } from './dialogs.js';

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
  home: () => openLink(reader.book.home),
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

export function buildToolbar() {
  const toolbar = $('#toolbar');
  toolbar.hidden = !reader.book.show.toolbar;
  toolbar.classList.toggle('no-labels', !reader.book.show.buttonLabels);
  if (reader.book.show.toolbarBackground && reader.book.toolbarBackground) {
    toolbar.style.backgroundImage = `url("${reader.book.toolbarBackground}")`;
  }
  const commands = $('#commands');
  for (const command of reader.book.commands) {
    const label = commandLabel(command);
    const button = element('button', { type: 'button', class: 'command', 'data-command': command.id, title: commandTip(command) });
    if (!reader.book.show.buttonLabels) button.setAttribute('aria-label', label);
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
  if (reader.book.show.logo && reader.book.logo.src) {
    const img = logo.querySelector('img');
    img.src = reader.book.logo.src;
    img.style.width = `${reader.book.logo.width}px`;
    img.style.height = `${reader.book.logo.height}px`;
    const address = webAddress(reader.book.logo.url);
    // The logo names the book's maker, and leads to its address.
    img.alt = reader.book.product || reader.book.title || (address ? new URL(address).host : '');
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

export function closeMoreMenu() {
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
    item.addEventListener('click', () => {
      closeMoreMenu();
      $('#more').focus(); // the menu's button stands for the item it had
      run(id);
    });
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

export function onMenuKey(event) {
  const items = [...$('#more-menu').querySelectorAll('.menu-item:not(:disabled)')];
  const at = items.indexOf(document.activeElement);
  const go = (i) => { if (items.length) items[(i + items.length) % items.length].focus(); };
  if (event.key === 'ArrowDown') go(at + 1);
  else if (event.key === 'ArrowUp') go(at - 1);
  else if (event.key === 'Home') go(0);
  else if (event.key === 'End') go(items.length - 1);
  else if (event.key === 'Tab') go(event.shiftKey ? at - 1 : at + 1); // Tab stays in the menu
  else if (event.key === 'Escape') {
    closeMoreMenu();
    $('#more').focus();
  } else return;
  event.preventDefault();
  event.stopPropagation();
}

export function run(id) {
  const command = COMMANDS[id];
  if (command) command();
}
