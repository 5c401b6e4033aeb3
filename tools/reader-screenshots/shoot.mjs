// Takes the reader screenshots of docs/: the sample book under each shipped
// skin, with no skin in light and dark, and at twice the scale. Run after a
// build, from the repository:
//   BOOKLOOM_TEST_BOOKS=build/tests/reader/books node tools/reader-screenshots/shoot.mjs
// (the books are the reader tests' own; `npm ci` in tests/reader first).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bookPath, launchBrowser, startReader } from '../../tests/reader/e2e/helpers.mjs';

const docs = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../docs');

const shots = [
  { book: 'sample-book', file: 'reader.png', pane: 'contents', full: true, width: 960, height: 640 },
  { book: 'sample-book', file: 'reader-ocean.png', pane: 'contents' },
  { book: 'sample-graphite', file: 'reader-graphite.png', pane: 'search' },
  { book: 'sample-parchment', file: 'reader-parchment.png', pane: 'bookmarks' },
  { book: 'sample-plain', file: 'reader-plain.png', pane: 'contents' },
  { book: 'sample-plain', file: 'reader-plain-dark.png', pane: 'search', scheme: 'dark' },
  { book: 'sample-plain', file: 'reader-plain-2x.png', pane: 'contents', scale: 2, width: 640, height: 480 },
];

const browser = await launchBrowser();
for (const shot of shots) {
  const reader = await startReader(bookPath(shot.book));
  const context = await browser.newContext({
    viewport: { width: shot.width || 900, height: shot.height || 600 }, deviceScaleFactor: shot.scale || 1,
    colorScheme: shot.scheme || 'light',
  });
  const page = await context.newPage();
  await page.goto(reader.url);
  await page.waitForSelector('body[data-ready="true"]');
  if (await page.locator('#splash').isVisible()) await page.click('#splash');
  await page.locator('#contents .caption:text-is("basics")').click();
  await page.locator('#contents li[aria-expanded="true"] li[aria-level="2"] .caption').nth(1).click();
  if (shot.pane === 'search') {
    await page.click('.tab[data-view="search"]');
    await page.fill('#search', 'warp');
    await page.press('#search', 'Enter');
    await page.waitForSelector('#search-results li');
  } else if (shot.pane === 'bookmarks') {
    await page.click('.tab[data-view="bookmarks"]');
    await page.click('#bookmark-add');
    await page.waitForSelector('#bookmark-list li');
  }
  if (shot.full) {
    await page.keyboard.press('F11');
    await page.waitForFunction(() => Number(document.querySelector('#skin').dataset.buttons) > 0);
  }
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(docs, shot.file) });
  console.log(shot.file);
  await context.close();
  await reader.stop();
}
await browser.close();
