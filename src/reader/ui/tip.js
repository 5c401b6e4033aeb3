// A tooltip of the reader's own: browsers show an element's title on mouse
// hover only, and a reader on the keyboard needs a cut-off name in full too.
let tip = null;
let owner = null;

export function showTip(anchor, text, { over = false } = {}) {
  if (!tip) {
    tip = document.createElement('div');
    tip.id = 'tip';
    // The anchor carries the same text for assistive technology.
    tip.setAttribute('aria-hidden', 'true');
    document.body.append(tip);
  }
  owner = anchor;
  tip.textContent = text;
  tip.hidden = false;
  const box = anchor.getBoundingClientRect();
  const width = Math.min(tip.offsetWidth, window.innerWidth - 8);
  const left = Math.max(4, Math.min(box.left, window.innerWidth - width - 4));
  let top = over ? box.top : box.bottom + 4;
  if (top + tip.offsetHeight > window.innerHeight - 4) top = Math.max(4, box.top - tip.offsetHeight - 4);
  tip.style.left = `${left}px`;
  tip.style.top = `${top}px`;
}

export function hideTip(anchor) {
  if (!tip || (anchor && anchor !== owner)) return;
  tip.hidden = true;
  owner = null;
}

// Shows text(el) beside el on hover and on keyboard focus, for the elements
// under root that selector finds, when want(el) says so.
export function tipOn(root, selector, text, want = () => true, options = {}) {
  const show = (event) => {
    const el = event.target.closest && event.target.closest(selector);
    if (!el || !root.contains(el)) return;
    if (event.type === 'focusin' && !el.matches(':focus-visible')) return;
    if (want(el)) showTip(options.anchor ? options.anchor(el) : el, text(el), options);
    else hideTip();
  };
  const hide = (event) => {
    const el = event.target.closest && event.target.closest(selector);
    if (el) hideTip(options.anchor ? options.anchor(el) : el);
  };
  root.addEventListener('focusin', show);
  root.addEventListener('focusout', hide);
  if (options.hover) {
    root.addEventListener('mouseover', show);
    root.addEventListener('mouseout', hide);
  }
  root.addEventListener('scroll', () => hideTip(), { passive: true });
}
