// The skin: the window drawn with the book's bitmaps.
import { $, reader } from './shared.js';
import { t } from './helpers.js';
import { request } from './backend.js';
import { toggleFullscreen } from './pages.js';
import { exitReader } from './dialogs.js';

// How much of the skin's caption bar stays in sight in a window.
const SKIN_TOP_EDGE = 4;
const skin = { bitmaps: {}, sizes: null, rounded: false, active: true, layout: null, pending: false };

function loadBitmap(url) {
  return new Promise((resolve) => {
    if (!url) return resolve(null);
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

export async function setupSkin() {
  const theme = reader.book.skin;
  if (!theme) return;
  document.body.classList.add('skinned');
  const [captionbar, borders, capbutton] = await Promise.all([
    loadBitmap(theme.bitmaps.captionbar), loadBitmap(theme.bitmaps.borders), loadBitmap(theme.bitmaps.capbutton)]);
  skin.bitmaps = { captionbar, borders, capbutton };
  if (captionbar) {
    // A magenta top-left pixel asks for rounded top corners.
    const probe = document.createElement('canvas');
    probe.width = 1;
    probe.height = 1;
    const context = probe.getContext('2d');
    context.drawImage(captionbar, 0, 0, 1, 1, 0, 0, 1, 1);
    const p = context.getImageData(0, 0, 1, 1).data;
    skin.rounded = p[0] === 255 && p[1] === 0 && p[2] === 255;
  }
  $('#skin').hidden = false;
  $('#skin-buttons').hidden = false;
  for (const button of document.querySelectorAll('.skin-button')) {
    button.addEventListener('click', () => {
      const kind = button.dataset.skinButton;
      if (kind === 'close') exitReader();
      else if (kind === 'maximise') toggleFullscreen();
    });
  }
  window.addEventListener('resize', scheduleSkin);
  window.addEventListener('focus', () => { skin.active = true; scheduleSkin(); });
  window.addEventListener('blur', () => {
    // The page frame taking the focus leaves the window active.
    setTimeout(() => { skin.active = document.hasFocus(); scheduleSkin(); }, 0);
  });
  document.addEventListener('fullscreenchange', scheduleSkin);
  await drawSkin();
}

function scheduleSkin() {
  if (skin.pending) return;
  skin.pending = true;
  requestAnimationFrame(() => {
    skin.pending = false;
    drawSkin();
  });
}

async function drawSkin() {
  const { captionbar, borders, capbutton } = skin.bitmaps;
  const width = window.innerWidth;
  const height = window.innerHeight;
  // In a window the window manager draws the title bar with the window's
  // controls: the skin's caption bar is lifted out of sight but for its
  // lower edge, which stays as the top of the skin's frame. Full screen
  // has no title bar, and there the skin's caption bar is whole, with its
  // close and maximise buttons (never minimise, which a page cannot do).
  const full = !!document.fullscreenElement;
  const lift = full ? 0 : Math.max(0, reader.book.skin.captionHeight - SKIN_TOP_EDGE);
  const size = (img) => (img ? [img.naturalWidth, img.naturalHeight] : [0, 0]);
  const [cbw, cbh] = size(captionbar);
  const [bdw, bdh] = size(borders);
  const [btw, bth] = size(capbutton);
  const query = new URLSearchParams({
    w: width, h: height + lift, active: skin.active ? 1 : 0, max: document.fullscreenElement ? 1 : 0,
    cbw, cbh, bdw, bdh, btw, bth, rounded: skin.rounded ? 1 : 0,
  });
  const response = await request('skin', query);
  if (!response.ok) return;
  const layout = await response.json();
  skin.layout = layout;
  const canvas = $('#skin');
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.fillStyle = layout.back;
  context.fillRect(0, 0, width, height);
  context.translate(0, -lift);
  const images = { captionbar, borders, capbutton };
  const minimise = layout.buttons.minimise;
  const inside = (d, r) => r && d.x >= r.x - 1 && d.y >= r.y - 1 && d.x + d.w <= r.x + r.w + 1 && d.y + d.h <= r.y + r.h + 1;
  let buttonsDrawn = 0;
  for (const copy of layout.copies) {
    const img = images[copy.bitmap];
    if (!img) continue;
    if (copy.bitmap === 'capbutton') {
      if (!full || inside(copy.dest, minimise)) continue;
      ++buttonsDrawn;
    }
    // Clip the source to the bitmap: a theme's metrics may not fit it.
    const sx = Math.max(0, copy.sx);
    const sy = Math.max(0, copy.sy);
    const w = Math.min(copy.dest.w - (sx - copy.sx), img.naturalWidth - sx);
    const h = Math.min(copy.dest.h - (sy - copy.sy), img.naturalHeight - sy);
    if (w <= 0 || h <= 0) continue;
    context.drawImage(img, sx, sy, w, h, copy.dest.x + (sx - copy.sx), copy.dest.y + (sy - copy.sy), w, h);
  }
  context.fillStyle = layout.back;
  for (const gap of layout.gaps) context.fillRect(gap.x, gap.y, gap.w, gap.h);
  if (full) {
    context.fillStyle = layout.captionText.color;
    context.font = `bold 13px ${getComputedStyle(document.documentElement).fontFamily}`;
    context.textBaseline = 'top';
    const caption = reader.book.title || '';
    const textWidth = context.measureText(caption).width;
    context.fillText(caption, Math.floor((width - textWidth) / 2), layout.captionText.y);
  }
  context.setTransform(1, 0, 0, 1, 0, 0);

  for (const button of document.querySelectorAll('.skin-button')) {
    const rect = layout.buttons[button.dataset.skinButton];
    const usable = full && rect && rect.w > 0 && rect.h > 0 && button.dataset.skinButton !== 'minimise';
    button.hidden = !usable;
    if (!usable) continue;
    Object.assign(button.style, { left: `${rect.x}px`, top: `${rect.y - lift}px`, width: `${rect.w}px`, height: `${rect.h}px` });
    button.title = button.dataset.skinButton === 'close' ? t('Close')
      : (document.fullscreenElement ? t('Restore') : t('Maximize'));
  }
  const panel = layout.panel;
  Object.assign($('#app').style, {
    left: `${panel.x}px`, top: `${panel.y - lift}px`, width: `${Math.max(0, panel.w)}px`, height: `${Math.max(0, panel.h)}px`,
  });
  const region = layout.region;
  document.body.style.clipPath = region.rounded && full
    ? `inset(0 round ${region.ellipse / 2}px ${region.ellipse / 2}px 0 0)` : '';
  document.body.dataset.skin = 'drawn';
  canvas.dataset.pieces = String(layout.copies.length);
  canvas.dataset.buttons = String(buttonsDrawn);
}
