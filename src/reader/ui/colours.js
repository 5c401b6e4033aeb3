// The colours of the window, night reading and the system's dark mode.
import { reader } from './shared.js';

export function parseColour(text) {
  const m = /rgba?\(([\d.]+)[, ]+([\d.]+)[, ]+([\d.]+)(?:[, /]+([\d.]+))?\)/.exec(text || '');
  if (m) return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
  const h = /^#([0-9a-f]{6})$/i.exec(text || '');
  if (h) return [0, 2, 4].map((i) => parseInt(h[1].slice(i, i + 2), 16)).concat(1);
  return null;
}

export function luminance([r, g, b]) {
  const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
const mix = (a, b, f) => a.slice(0, 3).map((v, i) => v + (b[i] - v) * f);

// fg, moved towards black or white (whichever the background allows) just
// far enough to reach ratio against every colour of backs.
function readable(fg, backs, ratio = 4.7) {
  const worst = (c) => Math.min(...backs.map((b) => contrast(c, b)));
  if (worst(fg) >= ratio) return fg;
  const dark = luminance(backs[0]) > 0.18;
  const target = dark ? [0, 0, 0] : [255, 255, 255];
  for (let f = 0.05; f <= 1.0001; f += 0.05) {
    const c = mix(fg, target, f);
    if (worst(c) >= ratio) return c;
  }
  return target;
}

const PALETTES = {
  light: { back: '#f3f4f6', text: '#1f2328', tools: '#f3f4f6', high: '#dbe7fb', highBorder: '#2f6fd0',
    highText: '#10243f', paneBack: '#ffffff' },
  dark: { back: '#1d2025', text: '#e4e6ea', tools: '#24282e', high: '#2f4a72', highBorder: '#6ea2f0',
    highText: '#ffffff', paneBack: '#1a1d21' },
};
export const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');

// The reader's own colours: the skin's, else the light or dark set the
// system prefers; every text colour made readable on what it lies on.
export function applyPalette() {
  // Night reading darkens the whole window, skin or not.
  const base = reader.night ? PALETTES.dark : reader.book.skin ? {
    back: reader.book.skin.colors.back, text: reader.book.skin.colors.text, tools: reader.book.skin.colors.tools, high: reader.book.skin.colors.high,
    highBorder: reader.book.skin.colors.highBorder, highText: reader.book.skin.colors.highText,
    // The contents pane is a panel of the window: the skin's text colour
    // is meant for the skin's background, so the pane takes both.
    paneBack: reader.book.skin.colors.back,
  } : PALETTES[darkQuery.matches ? 'dark' : 'light'];
  const c = Object.fromEntries(Object.entries(base).map(([k, v]) => [k, parseColour(v) || parseColour(PALETTES.light[k])]));
  // Every text colour is readable on every background it is drawn on,
  // hovered and pressed ones included.
  const hover = mix(c.tools, c.highBorder, 0.16);
  const pressed = mix(c.tools, c.highBorder, 0.3);
  const text = readable(c.text, [c.back, c.paneBack, c.tools, hover, pressed]);
  const highText = readable(c.highText, [c.high, hover]);
  const link = readable(c.highBorder, [c.paneBack, c.back, hover, pressed]);
  const muted = readable(mix(text, c.paneBack, 0.3), [c.paneBack, c.back, hover]);
  const dark = luminance(c.paneBack) < 0.18;
  const vars = {
    '--back': hex(c.back), '--text': hex(text), '--tools': hex(c.tools), '--high': hex(c.high),
    '--high-border': hex(c.highBorder), '--high-text': hex(highText), '--pane-back': hex(c.paneBack),
    '--link': hex(link), '--muted': hex(muted), '--line': hex(mix(c.paneBack, text, 0.22)),
    '--hover': hex(hover), '--pressed': hex(pressed),
    '--focus': hex(readable(c.highBorder, [c.back, c.paneBack, c.tools], 3.2)),
    '--field': hex(dark ? mix(c.paneBack, [255, 255, 255], 0.06) : [255, 255, 255]),
    '--banner': hex(mix(c.paneBack, c.highBorder, 0.14)),
  };
  const root = document.documentElement;
  for (const [name, value] of Object.entries(vars)) root.style.setProperty(name, value);
  root.style.colorScheme = dark ? 'dark' : 'light';
  root.classList.toggle('dark-ui', dark);
  try {
    const doc = document.querySelector('#page').contentDocument;
    if (doc && doc.querySelector('meta[name="bookloom-missing"]')) paintMissing(doc);
  } catch { /* a page of another site */ }
}

// The reader's colours on a page of its own in the frame.
export function paintMissing(doc) {
  const from = document.documentElement.style;
  const to = doc.documentElement.style;
  for (let i = 0; i < from.length; ++i) {
    const name = from[i];
    if (name.startsWith('--')) to.setProperty(name, from.getPropertyValue(name));
  }
  to.colorScheme = from.colorScheme;
}
