// Where the reader's answers come from. In an eBook the reader's own server
// answers at /api/...; in a web book (a page whose backend meta says
// "static") the same answers are files the export wrote beside the page,
// what the reader remembers is kept in the browser's storage, and the search
// runs in the page. Every address here is relative to the reader's page, so
// a web book works under any path. This module imports no other module of
// the reader but the search engine.
import { StaticSearch } from './static_search.js';
import { skinLayout } from './skin_layout.js';

const backendMeta = document.querySelector('meta[name="bookloom-backend"]');
export const isStatic = !!backendMeta && backendMeta.content === 'static';

// The path of the reader's page, and the path the book's pages lie under.
export const readerPath = isStatic ? new URL('./', document.baseURI).pathname : '/';
export const bookPath = isStatic ? new URL('book/', document.baseURI).pathname : '/book/';
export const uiPath = isStatic ? new URL('ui/', document.baseURI).pathname : '/ui/';

const MAX_BOOKMARKS = 500;
const MIN_FONT_STEP = -10;
const MAX_FONT_STEP = 10;
const MAX_TEXT = 1024;

function jsonResponse(value, status = 200) {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

// GET of one of the reader's answers: name is "book", "state", "contents",
// "index", "search", "marks" or "skin"; params a URLSearchParams or object.
export function request(name, params) {
  const query = params ? new URLSearchParams(params).toString() : '';
  if (!isStatic) return fetch(`/api/${name}${query ? `?${query}` : ''}`);
  return staticRequest(name, new URLSearchParams(query)).catch((error) => jsonResponse({ error: String(error) }, 500));
}

// POST of one of the reader's commands: "state", "bookmarks", "open",
// "shown" or "exit".
export function send(name, body) {
  if (!isStatic) {
    return fetch(`/api/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body || {}),
    });
  }
  return Promise.resolve(staticCommand(name, body || {}));
}

// The stream that tells the reader of a rebuilt book; none in a web book.
export function liveEvents() {
  return isStatic ? null : new EventSource('/api/live');
}

// ---- the web book's files --------------------------------------------------

const files = new Map();
function file(path) {
  if (!files.has(path)) {
    files.set(path, fetch(new URL(path, document.baseURI)).then((response) => {
      if (!response.ok) throw new Error(`${path}: ${response.status}`);
      return response.json();
    }));
  }
  return files.get(path);
}

let engine = null;
function searchEngine() {
  if (!engine) engine = new StaticSearch(file);
  return engine;
}

async function staticRequest(name, params) {
  switch (name) {
    case 'book': return jsonResponse(await file('data/book.json'));
    case 'state': return jsonResponse(loadState());
    case 'index': return jsonResponse(await file('data/index.json'));
    case 'contents': return contentsAnswer(params);
    case 'search': {
      const result = await searchEngine().search(params.get('q') || '', {
        offset: Math.max(0, parseInt(params.get('offset'), 10) || 0),
        limit: Math.min(100, Math.max(1, parseInt(params.get('limit'), 10) || 100)),
        prefix: params.get('prefix') === '1',
      });
      for (const hit of result.hits) {
        hit.url = pageAddress(hit.page);
        delete hit.score;
      }
      return jsonResponse(result);
    }
    case 'marks': {
      const marks = await searchEngine().pageMarks(params.get('q') || '', params.get('page') || '', params.get('prefix') === '1');
      return jsonResponse({ ready: true, marks });
    }
    case 'skin': {
      let skin;
      try {
        skin = await file('data/skin.json');
      } catch {
        return jsonResponse({ error: 'Not found' }, 404);
      }
      const number = (key, fallback) => {
        const value = parseInt(params.get(key), 10);
        return Number.isNaN(value) ? fallback : Math.min(100000, Math.max(0, value));
      };
      const sizes = {};
      for (const key of ['cbw', 'cbh', 'bdw', 'bdh', 'btw', 'bth']) sizes[key] = number(key, 0);
      const shape = { width: number('w', 0), height: number('h', 0), active: number('active', 1) !== 0, maximised: number('max', 0) !== 0 };
      return jsonResponse(skinLayout(skin.metrics, skin.frame, shape, sizes, number('rounded', 0) !== 0));
    }
    default: return jsonResponse({ error: 'not in a web book' }, 404);
  }
}

// "a\b c.htm" -> "book/a/b%20c.htm", relative to the reader's page.
function pageAddress(page) {
  return 'book/' + page.split('\\').map(encodeURIComponent).join('/');
}

// ---- what the reader remembers, in the browser's storage -------------------

const stateKey = `bookloom:${readerPath}`;
let memory = null;  // when the storage cannot be used

function loadState() {
  let state = memory;
  if (!state) {
    try {
      state = JSON.parse(localStorage.getItem(stateKey) || 'null');
    } catch {
      state = null;
    }
  }
  const valid = state && typeof state === 'object';
  return {
    bookmarks: valid && Array.isArray(state.bookmarks) ? state.bookmarks.filter((b) => b && typeof b.page === 'string') : [],
    lastPage: valid && typeof state.lastPage === 'string' ? state.lastPage : '',
    fontStep: valid && Number.isInteger(state.fontStep) ? state.fontStep : 0,
    view: valid && state.view && typeof state.view === 'object' ? state.view : {},
  };
}

function saveState(state) {
  try {
    localStorage.setItem(stateKey, JSON.stringify(state));
    memory = null;
    return state;
  } catch (error) {
    memory = state;
    return { ...state, unsaved: String(error && error.name ? error.name : error) };
  }
}

const text = (value) => (typeof value === 'string' ? value.slice(0, MAX_TEXT) : null);

function staticCommand(name, body) {
  if (name === 'exit' || name === 'shown') return jsonResponse({ ok: true });
  if (name === 'open') {
    window.open(body.url, '_blank', 'noopener');
    return jsonResponse({ ok: true });
  }
  const state = loadState();
  if (name === 'state') {
    const page = text(body.lastPage);
    if (page !== null) state.lastPage = page;
    if (Number.isInteger(body.fontStep)) state.fontStep = Math.min(MAX_FONT_STEP, Math.max(MIN_FONT_STEP, body.fontStep));
    if (body.view && typeof body.view === 'object') {
      for (const [key, value] of Object.entries(body.view)) if (Number.isInteger(value)) state.view[key] = value;
    }
    return jsonResponse(saveState(state));
  }
  if (name !== 'bookmarks') return jsonResponse({ error: 'unknown command' }, 404);
  const op = text(body.op);
  const page = text(body.page);
  if (!op || !page) return jsonResponse({ error: 'op and page expected' }, 400);
  const at = state.bookmarks.findIndex((b) => b.page === page);
  if (op === 'add') {
    const title = text(body.title) ?? page;
    if (at >= 0) state.bookmarks[at].title = title;
    else if (state.bookmarks.length >= MAX_BOOKMARKS) return jsonResponse({ error: 'Too many bookmarks' }, 409);
    else state.bookmarks.push({ page, title });
  } else if (op === 'remove') {
    if (at >= 0) state.bookmarks.splice(at, 1);
  } else if (op === 'rename') {
    const title = text(body.title);
    if (title === null) return jsonResponse({ error: 'title expected' }, 400);
    if (at >= 0) state.bookmarks[at].title = title;
  } else if (op === 'move') {
    if (!Number.isInteger(body.index) || body.index < 0) return jsonResponse({ error: 'index expected' }, 400);
    if (at >= 0) {
      const [moved] = state.bookmarks.splice(at, 1);
      state.bookmarks.splice(Math.min(body.index, state.bookmarks.length), 0, moved);
    }
  } else {
    return jsonResponse({ error: 'unknown op' }, 400);
  }
  return jsonResponse(saveState(state));
}

// ---- the contents, answered from the whole tree ----------------------------

let tree = null;
async function contentsTree() {
  if (!tree) {
    const answer = await file('data/contents.json');
    const nodes = [];
    const groups = new Map();
    const parents = [];
    for (const group of answer.groups) {
      groups.set(group.parent, group);
      for (const node of group.nodes) {
        nodes[node.index] = node;
        parents[node.index] = group.parent;
      }
    }
    // Nodes are numbered in tree order: a subtree ends before the next
    // node that is not inside it.
    const ends = new Array(nodes.length).fill(0);
    for (let i = nodes.length - 1; i >= 0; --i) {
      ends[i] = Math.max(ends[i], i + 1);
      const parent = parents[i];
      if (parent >= 0) ends[parent] = Math.max(ends[parent], ends[i]);
    }
    const pageNodes = [];
    const nodeOfPage = new Map();
    nodes.forEach((node, i) => {
      const page = node && node.link && node.link.page;
      if (!page) return;
      pageNodes.push(i);
      const key = page.toUpperCase();
      if (!nodeOfPage.has(key)) nodeOfPage.set(key, i);
    });
    tree = { answer, nodes, groups, parents, ends, pageNodes, nodeOfPage };
  }
  return tree;
}

async function contentsAnswer(params) {
  const t = await contentsTree();
  const indexOf = (key) => {
    const value = Number(params.get(key));
    return Number.isInteger(value) && value >= 0 && value < t.nodes.length ? value : null;
  };
  if (params.has('node')) {
    const node = indexOf('node');
    if (node === null) return jsonResponse({ error: 'Not found' }, 404);
    return jsonResponse({ groups: [t.groups.get(node) || { parent: node, nodes: [] }] });
  }
  if (params.has('pages')) {
    const node = indexOf('pages');
    if (node === null) return jsonResponse({ error: 'Not found' }, 404);
    const links = [];
    const seen = new Set();
    for (let i = node; i < t.ends[node]; ++i) {
      const link = t.nodes[i].link;
      if (link && link.page && !seen.has(link.page)) {
        seen.add(link.page);
        links.push(link);
      }
    }
    return jsonResponse({ links });
  }
  if (params.has('page')) {
    const none = t.nodes.length;
    const at = t.nodeOfPage.get(params.get('page').toUpperCase()) ?? none;
    let found = at;
    if (params.has('step')) {
      const step = Number(params.get('step'));
      const pages = t.pageNodes;
      const position = pages.indexOf(at);
      found = none;
      if (!Number.isInteger(step) || !pages.length) {
        // nothing
      } else if (position < 0) {
        found = pages[0];
      } else if (position + step >= 0 && position + step < pages.length) {
        found = pages[position + step];
      }
    }
    if (found === none) return jsonResponse({ node: null, groups: [] });
    const chain = [];
    for (let p = t.parents[found]; p >= 0; p = t.parents[p]) chain.unshift(p);
    const groups = [t.groups.get(-1), ...chain.map((p) => t.groups.get(p))];
    return jsonResponse({ node: found, caption: t.nodes[found].caption, groups });
  }
  return jsonResponse(t.answer);
}
