// The contents tree by keyboard.
import { $ } from './shared.js';
import { clickNode, focused, focusNode, roots, setExpanded } from './contents.js';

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

function onTreeKey(event) {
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

export function setupTreeKeys() {
  $('#contents').addEventListener('keydown', onTreeKey);
}
