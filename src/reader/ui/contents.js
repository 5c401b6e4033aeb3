// The contents tree. The reader sends it a group at a time: the first
// levels at the start, the children of a group when it is first opened, and
// the groups that lead to a page when that page is synced or stepped to.
// Nodes are made in the page only once their group arrives, so a book of
// tens of thousands of nodes shows its first page and its first levels at
// once.
import { $, nodes, reader } from './shared.js';
import { element, t } from './helpers.js';
import { request } from './backend.js';
import { nodeImageUrl } from './node_pictures.js';
import { openLink } from './frame.js';

const byIndex = new Map(); // contents index -> node, for the nodes made so far
export const roots = [];   // the top-level nodes, in order
let rootList = null;
// The node that takes the focus when the tree gets it (one tab stop).
export let focused = null;

// One answer about the contents: params as URLSearchParams takes them.
async function getJson(params) {
  const response = await request('contents', params);
  if (!response.ok) throw new Error(`contents: ${response.status}`);
  return response.json();
}

function makeNode(entry, parent) {
  const index = entry.index;
  const li = element('li', { class: 'collapsed', role: 'treeitem', tabindex: '-1', 'aria-selected': 'false',
    'aria-level': String(parent ? parent.level + 2 : 1), 'aria-labelledby': `caption-${index}` });
  const expander = element('span', { class: entry.children ? 'expander' : 'expander none', 'aria-hidden': 'true' });
  const img = element('img', { class: 'node-image', alt: '', src: nodeImageUrl(entry.image) });
  const caption = element('span', { class: 'caption', id: `caption-${index}`, text: entry.caption });
  const row = element('div', { class: 'row', 'data-index': String(index), 'data-link': linkText(entry.link) },
    expander, img, caption);
  // A caption cut off by the pane shows in full as its tooltip.
  row.addEventListener('mouseenter', () => {
    if (caption.scrollWidth > caption.clientWidth && !row.title) row.title = entry.caption;
  });
  li.append(row);
  const node = { index, entry, li, row, img, expander, parent, level: parent ? parent.level + 1 : 0,
    children: [], childCount: entry.children || 0, loaded: !entry.children, loading: null,
    image: entry.image, expanded: false, childList: null };
  if (node.childCount) li.setAttribute('aria-expanded', 'false');
  if (entry.link && entry.link.missing) row.classList.add('missing');
  if (entry.link && entry.link.external) row.title = t('Open in a new window');
  row.addEventListener('click', (event) => {
    if (event.target === expander) return;
    focusNode(node);
    clickNode(node);
  });
  row.addEventListener('dblclick', () => { if (node.childCount) setExpanded(node, !node.expanded); });
  expander.addEventListener('click', (event) => {
    event.stopPropagation();
    setExpanded(node, !node.expanded);
  });
  byIndex.set(index, node);
  nodes.push(node);
  return node;
}

// Takes the groups of an answer: each the whole list of a parent's children
// (-1: the top level), every parent made before its group.
function addGroups(groups) {
  for (const group of groups) {
    const parent = group.parent < 0 ? null : byIndex.get(group.parent);
    if (parent ? parent.loaded : roots.length) continue;
    if (group.parent >= 0 && !parent) continue;
    const list = parent ? element('ul', { role: 'group' }) : rootList;
    const made = group.nodes.map((entry) => makeNode(entry, parent));
    for (const node of made) list.append(node.li);
    if (parent) {
      parent.children = made;
      parent.childList = list;
      parent.li.append(list);
      parent.loaded = true;
    } else {
      roots.push(...made);
      if (roots.length) roots[0].li.tabIndex = 0;
    }
  }
}

// Makes the children of node when they have not come yet.
function loadChildren(node) {
  if (node.loaded) return Promise.resolve();
  if (!node.loading) {
    node.loading = getJson({ node: node.index })
      .then((answer) => addGroups(answer.groups))
      .finally(() => { node.loading = null; });
  }
  return node.loading;
}

const located = new Map(); // upper-cased page (with its step) -> answer
// The first node that opens page, made with the groups that lead to it; with
// step, the page node that many before or after it. Null when there is none.
export async function locatePage(page, step = 0) {
  const key = `${step} ${page.split('#')[0].toUpperCase()}`;
  let answer = located.get(key);
  if (!answer) {
    answer = await getJson({ page: page.split('#')[0], ...(step ? { step } : {}) });
    if (!step) located.set(key, answer);
  }
  if (answer.node === null) return null;
  addGroups(answer.groups);
  return byIndex.get(answer.node) || null;
}

// The pages of node's group and of every group below it, each once.
export async function groupLinks(node) {
  return (await getJson({ pages: node.index })).links;
}

export async function buildContents() {
  rootList = element('ul', { class: 'tree', role: 'none' });
  $('#contents').append(rootList);
  const answer = await getJson();
  addGroups(answer.groups);
  reader.contentsShown = true;
}

// Focus, selection and opening of nodes, by mouse and by keyboard alike.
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

function linkText(link) {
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
