// The skin's layout for a web book, where no reader answers /api/skin: the
// same copies of the skin's bitmaps, gaps, caption buttons, back panel and
// window region as the reader works out, from the theme's metrics the export
// wrote (data/skin.json). A test holds it to the reader's own layout.

const INT_MIN = -2147483648;
const INT_MAX = 2147483647;
const CLOSE_GLYPH = 0, RESTORE_GLYPH = 1, MAXIMISE_GLYPH = 2, MINIMISE_GLYPH = 3;

const saturate = (v) => Math.min(INT_MAX, Math.max(INT_MIN, v));
const floorDiv = (a, b) => Math.floor(a / b);
const int = (v) => v | 0;
const rect = (x, y, w, h) => ({ x, y, w, h });
const colour = (value) => {
  const v = value >>> 0;
  const hex = (n) => n.toString(16).padStart(2, '0');
  return `#${hex(v & 0xFF)}${hex((v >>> 8) & 0xFF)}${hex((v >>> 16) & 0xFF)}`;
};

// metrics: the theme's values by their ini names; frame: { cx, cy }, the
// sizing frame; window: { width, height, active, maximised }; sizes of the
// three bitmaps as the reader's query names them (cbw ... bth).
export function skinLayout(theme, frame, window, sizes, rounded) {
  const m = { ...theme };
  const { width, height } = window;
  const copies = [];
  const gaps = [];
  const buttons = { minimise: rect(0, 0, 0, 0), maximise: rect(0, 0, 0, 0), close: rect(0, 0, 0, 0) };
  if (sizes.cbw > 0) {
    const half = int(sizes.cbw / 2);
    const ox = window.active ? 0 : half;
    if (m.CaptionMid < 1) m.CaptionMid = 1;
    copies.push({ bitmap: 'captionbar', sx: ox, sy: 0, dest: rect(0, 0, m.CaptionLeft, m.CaptionHeight) });
    const left = m.CaptionLeft;
    const mid = m.CaptionMid;
    const n = Math.trunc((width - left - m.CaptionRight) / mid);
    const first = Math.max(0, floorDiv(-left, mid));
    const last = Math.min(n, floorDiv(width - 1 - left, mid));
    for (let i = first; i <= last; ++i) {
      copies.push({ bitmap: 'captionbar', sx: saturate(ox + left), sy: 0, dest: rect(saturate(left + i * mid), 0, m.CaptionMid, m.CaptionHeight) });
    }
    copies.push({ bitmap: 'captionbar', sx: saturate(half - m.CaptionRight + ox), sy: 0,
      dest: rect(saturate(width - m.CaptionRight), 0, m.CaptionRight, m.CaptionHeight) });
  }
  if (sizes.bdw > 0) {
    if (m.BorderHeight < 1) m.BorderHeight = 1;
    if (m.BorderWidth < 1) m.BorderWidth = 1;
    const bw = m.BorderWidth;
    const bh = m.BorderHeight;
    const copy = (sx, sy, x, y) => copies.push({ bitmap: 'borders', sx: int(sx), sy: int(sy), dest: rect(int(x), int(y), bw, bh) });
    for (let i = 0; i <= int(height / bh); ++i) copy(0, 0, 0, m.CaptionHeight + i * bh);
    for (let i = 0; i <= int(width / bw); ++i) copy(2 * bw, sizes.bdh - bh, i * bw, height - bh);
    for (let i = 0; i <= int(height / bh); ++i) copy(3 * bw, 0, width - bw, m.CaptionHeight + i * bh);
    copy(4 * bw, 0, width - bw, height - bh);
    copy(bw, 0, 0, height - bh);
    if (frame.cx > bw) {
      const bottom = height - Math.max(frame.cy, bh);
      const side = rect(bw, m.CaptionHeight, frame.cx - bw, Math.max(0, bottom - m.CaptionHeight));
      gaps.push(side);
      gaps.push(rect(width - frame.cx, side.y, side.w, side.h));
    }
    if (frame.cy > bh) gaps.push(rect(bw, height - frame.cy, width - 2 * bw, frame.cy - bh));
  }
  if (sizes.btw > 0) {
    const button = (glyph, fromRight) => {
      const dest = rect(width - fromRight, m.CaptionButtonTop, m.CaptionButtonWidth, m.CaptionButtonHeight);
      copies.push({ bitmap: 'capbutton', sx: glyph * m.CaptionButtonWidth, sy: 0, dest });
      return dest;
    };
    buttons.close = button(CLOSE_GLYPH, m.CloseButtonLeft);
    buttons.maximise = button(window.maximised ? RESTORE_GLYPH : MAXIMISE_GLYPH, m.MaxButtonLeft);
    buttons.minimise = button(MINIMISE_GLYPH, m.MinButtonLeft);
  }
  // The back panel in client coordinates, clipped by the client area.
  const side = Math.max(frame.cx, m.BorderWidth);
  const under = Math.max(frame.cy, m.BorderHeight);
  const placed = rect(side - frame.cx + frame.cx, m.CaptionHeight - frame.cy + frame.cy, width - 2 * side, height - m.CaptionHeight - under);
  const right = Math.min(placed.x + placed.w, width - frame.cx);
  const bottom = Math.min(placed.y + placed.h, height - frame.cy);
  const left = Math.max(placed.x, frame.cx);
  const top = Math.max(placed.y, frame.cy);
  const panel = rect(left, top, Math.max(0, right - left), Math.max(0, bottom - top));
  const region = rounded
    ? { rounded: true, ellipse: 12, roundRect: rect(0, 0, width + 1, 24), rect: rect(0, 12, width + 1, height + 1 - 12) }
    : { rounded: false, ellipse: 0, roundRect: rect(0, 0, 0, 0), rect: rect(0, 0, width, height) };
  return {
    copies, gaps, buttons, panel, region,
    captionText: { y: m.CapTextPos, color: colour(m.CapTextColor) },
    back: colour(m.BackColor),
  };
}
