// The contents tree by keyboard.
import { reader } from './shared.js';
import { nodeImageUrl } from './node_pictures.js';
import { openLink } from './pages.js';
import { loadChildren, locatePage, roots } from './contents.js';

export let focused = null;
const typeahead = { text: '', timer: null };

// The nodes on show, in tree order: those whose ancestors are all open.
function visibleNodes() {
  const shown = [];
  const pending = [...roots].reverse();
  while (pending.length) {
    const node = pending.pop();
    shown.push(node);
    if (node.expanded) for (let i = node.children.length; i-- > 0;) pending.push(node.children[i]);
  }
  return shown;
}

export function focusNode(node, move = false) {
  if (!node) return;
  if (focused && focused !== node) focused.li.tabIndex = -1;
  focused = node;
  node.li.tabIndex = 0;
  if (move) {
    node.li.focus({ preventScroll: true });
    node.row.scrollIntoView({ block: 'nearest' });
  }
}

export function onTreeKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const node = focused || roots[0];
  if (!node) return;
  const shown = visibleNodes();
  const at = shown.indexOf(node);
  const key = event.key;
  if (key === 'ArrowDown') focusNode(shown[Math.min(shown.length - 1, at + 1)], true);
  else if (key === 'ArrowUp') focusNode(shown[Math.max(0, at - 1)], true);
  else if (key === 'Home') focusNode(shown[0], true);
  else if (key === 'End') focusNode(shown[shown.length - 1], true);
  else if (key === 'ArrowRight') {
    if (node.childCount && !node.expanded) setExpanded(node, true);
    else if (node.children.length) focusNode(node.children[0], true);
  } else if (key === 'ArrowLeft') {
    if (node.childCount && node.expanded) setExpanded(node, false);
    else if (node.parent) focusNode(node.parent, true);
  } else if (key === 'Enter' || key === ' ') {
    clickNode(node);
  } else if (key === '*') {
    for (const sibling of node.parent ? node.parent.children : roots) setExpanded(sibling, true);
  } else if (key.length === 1 && /\S/.test(key)) {
    clearTimeout(typeahead.timer);
    typeahead.text += key.toLocaleLowerCase();
    typeahead.timer = setTimeout(() => { typeahead.text = ''; }, 700);
    // From the node after this one, or from this one while a word grows.
    const from = typeahead.text.length > 1 ? at : at + 1;
    for (let k = 0; k < shown.length; ++k) {
      const candidate = shown[(from + k) % shown.length];
      if (candidate.entry.caption.toLocaleLowerCase().startsWith(typeahead.text)) {
        focusNode(candidate, true);
        break;
      }
    }
  } else return;
  event.preventDefault();
  event.stopPropagation();
}

export function linkText(link) {
  if (!link) return '';
  return link.page || link.missing || link.url || '';
}

// Expanding trades a closed group picture for its open partner (0 -> 1,
// 2 -> 3) and collapsing trades it back; page pictures never change. A group
// opened for the first time fetches its children.
export function setExpanded(node, expanded) {
  if (!node.childCount || node.expanded === expanded) return Promise.resolve();
  node.expanded = expanded;
  node.li.classList.toggle('collapsed', !expanded);
  node.li.setAttribute('aria-expanded', String(expanded));
  if (expanded && (node.image === 0 || node.image === 2)) node.image += 1;
  if (!expanded && (node.image === 1 || node.image === 3)) node.image -= 1;
  node.img.src = nodeImageUrl(node.image);
  return expanded ? loadChildren(node) : Promise.resolve();
}

export function selectNode(node, reveal) {
  if (reader.selected) {
    reader.selected.row.classList.remove('selected');
    reader.selected.li.setAttribute('aria-selected', 'false');
  }
  reader.selected = node;
  if (!node) return;
  node.row.classList.add('selected');
  node.li.setAttribute('aria-selected', 'true');
  if (document.activeElement !== (focused && focused.li)) focusNode(node);
  if (reveal) {
    for (let p = node.parent; p; p = p.parent) setExpanded(p, true);
    node.row.scrollIntoView({ block: 'nearest' });
  }
}

export function clickNode(node) {
  selectNode(node, false);
  reader.groupChosen = node.childCount ? node : null;
  const link = node.entry.link;
  if (!link) {
    setExpanded(node, !node.expanded);
    return;
  }
  openLink(link);
}

// Selects the node of the page on show and scrolls it into view, fetching
// the groups that lead to it when they have not come yet.
let syncs = 0;
export async function syncContents(member) {
  const run = ++syncs;
  let node = null;
  try {
    node = await locatePage(member);
  } catch {
    return;
  }
  // A later page may have been shown meanwhile.
  if (node && run === syncs) selectNode(node, true);
}
