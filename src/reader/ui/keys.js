// The keyboard shortcuts.
import { $, reader } from './shared.js';
import { post } from './helpers.js';
import { closeMoreMenu, run } from './toolbar.js';
import { setNight, toggleScroll } from './pages.js';
import { showPane, showView } from './pane.js';
import { addBookmark } from './book_index.js';
import { closeAbout } from './dialogs.js';
import { stepMark } from './marks.js';

export function onKey(event) {
  const key = event.key;
  const command =
    (event.altKey && key === 'ArrowLeft' && 'back') ||
    (event.altKey && key === 'ArrowRight' && 'forward') ||
    (event.altKey && key === 'ArrowUp' && 'up') ||
    (event.altKey && key === 'ArrowDown' && 'down') ||
    (event.altKey && key === 'Home' && 'home') ||
    (event.ctrlKey && !event.shiftKey && (key === 'f' || key === 'F') && 'search') ||
    (event.ctrlKey && (key === 'p' || key === 'P') && 'print') ||
    (event.ctrlKey && (key === 'd' || key === 'D') && 'bookmark') ||
    (key === 'F5' && 'refresh') ||
    (key === 'F11' && 'fullscreen') ||
    (event.altKey && (key === 'n' || key === 'N') && 'night') ||
    null;
  // F3 and Shift+F3 step through the marks of the page; Ctrl+Shift+F finds in it.
  if (key === 'F3') {
    event.preventDefault();
    stepMark(event.shiftKey ? -1 : 1);
    return;
  }
  if (event.ctrlKey && event.shiftKey && (key === 'f' || key === 'F')) {
    event.preventDefault();
    showView('search', false);
    $('#find').focus();
    $('#find').select();
    return;
  }
  if (command) {
    event.preventDefault();
    if (command === 'bookmark') {
      showView('bookmarks', false);
      addBookmark();
    } else if (command === 'night') {
      setNight(!reader.night);
      post('state', { view: { night: reader.night ? 1 : 0 } }).catch(() => {});
    } else {
      run(command);
    }
    return;
  }
  if (key === 'Escape') {
    if (!$('#more-menu').hidden) closeMoreMenu();
    else if (!$('#about').hidden) closeAbout();
    else if (document.body.classList.contains('narrow') && !$('#pane').hidden) showPane(false);
    else if (reader.scrollTimer) toggleScroll();
    else run('stop');
  }
}
