// The contents tree.
import { $, nodeByPage, nodes, pageNodes, reader } from './shared.js';
import { element, t } from './helpers.js';
import { nodeImageUrl } from './node_pictures.js';
import { clickNode, focusNode, linkText, onTreeKey, setExpanded } from './tree_keys.js';

export function buildContents() {
  const root = element('ul', { class: 'tree', role: 'none' });
  const ancestors = []; // the open path of nodes, one per level
  // The list new children of node go in; made when the first one arrives.
  const childList = (node) => {
    if (!node) return root;
    if (!node.childList) {
      node.childList = element('ul', { role: 'group' });
      node.li.append(node.childList);
      node.expander.classList.remove('none');
      node.li.setAttribute('aria-expanded', 'false');
    }
    return node.childList;
  };
  reader.book.contents.forEach((entry, index) => {
    ancestors.length = Math.min(ancestors.length, Math.max(0, entry.level));
    const parent = ancestors.length ? ancestors[ancestors.length - 1] : null;
    const li = element('li', { class: 'collapsed', role: 'treeitem', tabindex: '-1', 'aria-selected': 'false',
      'aria-level': String(ancestors.length + 1), 'aria-labelledby': `caption-${index}` });
    const expander = element('span', { class: 'expander none', 'aria-hidden': 'true' });
    const img = element('img', { class: 'node-image', alt: '' });
    const caption = element('span', { class: 'caption', id: `caption-${index}`, text: entry.caption });
    const row = element('div', { class: 'row', 'data-index': String(index), 'data-link': linkText(entry.link) },
      expander, img, caption);
    // A caption cut off by the pane shows in full as its tooltip.
    row.addEventListener('mouseenter', () => {
      if (caption.scrollWidth > caption.clientWidth && !row.title) row.title = entry.caption;
    });
    li.append(row);
    const node = { index, entry, li, row, img, expander, parent, children: [], image: entry.image, expanded: false, childList: null };
    childList(parent).append(li);
    if (parent) parent.children.push(node);
    nodes.push(node);
    ancestors.push(node);
    if (entry.link && entry.link.missing) row.classList.add('missing');
    if (entry.link && entry.link.external) row.title = t('Open in a new window');
    if (entry.link && entry.link.page) {
      pageNodes.push(node);
      const key = entry.link.page.toUpperCase();
      if (!nodeByPage.has(key)) nodeByPage.set(key, node);
    }
    row.addEventListener('click', (event) => {
      if (event.target === expander) return;
      focusNode(node);
      clickNode(node);
    });
    row.addEventListener('dblclick', () => { if (node.children.length) setExpanded(node, !node.expanded); });
    expander.addEventListener('click', (event) => {
      event.stopPropagation();
      setExpanded(node, !node.expanded);
    });
  });
  for (const node of nodes) node.img.src = nodeImageUrl(node.image);
  if (nodes.length) nodes[0].li.tabIndex = 0;
  $('#contents').append(root);
  $('#contents').addEventListener('keydown', onTreeKey);
}
