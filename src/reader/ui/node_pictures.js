// The pictures of the contents nodes.
import { reader } from './shared.js';
import { uiPath } from './backend.js';

// Drawn in place of the shipped node pictures when the build had none.
const NODE_SVG = [
  '<rect x="3" y="2" width="10" height="12" rx="1" fill="#2f5fa8"/><rect x="4" y="3" width="1.5" height="10" fill="#9db8e0"/>',
  '<path d="M1 4l7 1 7-1v9l-7 1-7-1z" fill="#fff" stroke="#2f5fa8"/><path d="M8 5v9" stroke="#2f5fa8"/>',
  '<rect x="3" y="2" width="10" height="12" rx="1" fill="#b03030"/><rect x="4" y="3" width="1.5" height="10" fill="#e8a0a0"/>',
  '<path d="M1 4l7 1 7-1v9l-7 1-7-1z" fill="#fff" stroke="#b03030"/><path d="M9 9h5M12 7l2 2-2 2" stroke="#2a9a2a" fill="none" stroke-width="1.5"/>',
  '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><path d="M5 6h6M5 8h6M5 10h6M5 12h4" stroke="#888"/>',
  '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><path d="M5 9l2 2 4-5" stroke="#d02020" stroke-width="1.6" fill="none"/>',
  '<path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/><circle cx="6" cy="6" r="1" fill="#d02020"/><circle cx="6" cy="9" r="1" fill="#d02020"/><circle cx="6" cy="12" r="1" fill="#d02020"/><path d="M8 6h3M8 9h3M8 12h3" stroke="#888"/>',
  '<path d="M8 1l2 5h5l-4 3 2 6-5-4-5 4 2-6-4-3h5z" fill="#f2c21b" stroke="#b08a00"/>',
];

export function nodeImageUrl(index) {
  if (reader.book.nodeImages) return `${uiPath}nodes/node${index}.bmp`;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">${NODE_SVG[index]}</svg>`;
  return 'data:image/svg+xml,' + encodeURIComponent(svg);
}
