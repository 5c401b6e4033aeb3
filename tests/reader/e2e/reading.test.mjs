// What the reader keeps for the next time: the place last read (only pages
// the reader went to, with the scroll position), the width of the contents
// pane, and bookmarks renamed, reordered, exported and imported.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { bookPath, cleanup, frame, launchBrowser, openReader, startReader, tempDir, waitForPage, waitForState, clickCommand } from './helpers.mjs';

const book = bookPath('fixture-book');

describe('what the reader keeps', () => {
  let browser;
  let dataHome;

  before(async () => {
    browser = await launchBrowser();
  });
  after(() => browser?.close());

  // Runs steps in a reader of the book over dataHome, then ends it.
  async function session(steps) {
    const reader = await startReader(book, { dataHome });
    const page = await openReader(browser, reader);
    try {
      await page.click('#splash');
      return await steps(page);
    } finally {
      await page.context().close();
      await reader.stop();
    }
  }

  test('the place last read stays offered until the reader goes elsewhere', async () => {
    dataHome = tempDir();
    try {
      await session(async (page) => {
        await waitForPage(page, '/book/intro.htm');
        await frame(page).locator('#to-chapter').click();
        await waitForPage(page, '/book/part1/chapter1.htm');
        await frame(page).locator('#back-to-intro').click();
        await page.waitForFunction(() => document.querySelector('#page').contentWindow.location.hash === '#top');
        await waitForPage(page, '/book/intro.htm');
        await page.evaluate(() => document.querySelector('#page').contentWindow.scrollTo(0, 1500));
        // Kept a moment after the scrolling stops.
        await waitForState(page, (state) => state.view.lastScroll === 1500);
      });
      // A start that ignores the offer opens the start page, and changes nothing.
      await session(async (page) => {
        await waitForPage(page, '/book/intro.htm');
        assert.equal(await page.locator('#resume-link').textContent(), 'Continue reading: Introduction');
        await page.waitForTimeout(300);
      });
      await session(async (page) => {
        await waitForPage(page, '/book/intro.htm');
        assert.ok(await page.locator('#resume').isVisible(), 'still offered');
        await page.click('#resume-link');
        await page.waitForFunction(() => document.querySelector('#page').contentWindow.scrollY === 1500);
        assert.ok(await page.locator('#resume').isHidden());
      });
    } finally {
      cleanup(dataHome);
    }
  });

  test('the contents pane keeps the width it was dragged to', async () => {
    dataHome = tempDir();
    try {
      const dragged = await session(async (page) => {
        // ContentsWidth is the width to begin with.
        assert.equal(await page.locator('#pane').evaluate((p) => p.getBoundingClientRect().width), 230);
        const box = await page.locator('#splitter').boundingBox();
        await page.mouse.move(box.x + 2, box.y + 100);
        await page.mouse.down();
        await page.mouse.move(box.x + 62, box.y + 100, { steps: 4 });
        await page.mouse.up();
        const width = await page.locator('#pane').evaluate((p) => p.getBoundingClientRect().width);
        assert.equal(width, 290);
        await waitForState(page, (state) => state.view.contentsWidth === width);
        // The keyboard moves the edge too.
        await page.focus('#splitter');
        await page.keyboard.press('ArrowLeft');
        return page.locator('#pane').evaluate((p) => p.getBoundingClientRect().width);
      });
      assert.equal(dragged, 274);
      await session(async (page) => {
        assert.equal(await page.locator('#pane').evaluate((p) => p.getBoundingClientRect().width), 274);
        // Narrowed to its least, a caption cut off shows whole as its tooltip.
        await page.focus('#splitter');
        for (let i = 0; i < 14; ++i) await page.keyboard.press('ArrowLeft');
        assert.equal(await page.locator('#pane').evaluate((p) => p.getBoundingClientRect().width), 80);
        await page.hover('#contents [data-link="intro.htm"] .caption');
        assert.equal(await page.locator('#contents [data-link="intro.htm"]').getAttribute('title'), 'Introduction');
      });
    } finally {
      cleanup(dataHome);
    }
  });

  test('bookmarks are renamed, reordered, exported and imported, and survive a restart', async () => {
    dataHome = tempDir();
    const bookmarks = (page) => page.locator('#bookmark-list .bookmark').evaluateAll((items) =>
      items.map((li) => [li.dataset.page, li.querySelector('a').textContent]));
    let exported;
    try {
      await session(async (page) => {
        await waitForPage(page, '/book/intro.htm');
        await clickCommand(page, 'bookmark');
        await page.click('#bookmark-add');
        await frame(page).locator('#to-chapter').click();
        await waitForPage(page, '/book/part1/chapter1.htm');
        await page.click('#bookmark-add');
        await page.waitForFunction(() => document.querySelectorAll('#bookmark-list .bookmark').length === 2);
        await page.click('.bookmark[data-page="part1\\\\chapter1.htm"] .rename');
        await page.fill('.rename-input', 'Where the weft starts');
        await page.press('.rename-input', 'Enter');
        await page.waitForSelector('.bookmark a:text("Where the weft starts")');
        await page.click('.bookmark[data-page="part1\\\\chapter1.htm"] .move-up');
        await page.waitForFunction(() => document.querySelector('#bookmark-list .bookmark').dataset.page === 'part1\\chapter1.htm');
        // The first one cannot go up, the last one not down.
        assert.ok(await page.locator('.bookmark').first().locator('.move-up').isDisabled());
        assert.ok(await page.locator('.bookmark').last().locator('.move-down').isDisabled());
        const download = page.waitForEvent('download');
        await page.click('#bookmark-export');
        exported = JSON.parse(readFileSync(await (await download).path(), 'utf8'));
      });
      assert.deepEqual(exported.bookmarks, [
        { page: 'part1\\chapter1.htm', title: 'Where the weft starts' }, { page: 'intro.htm', title: 'Introduction' }]);
      await session(async (page) => {
        await clickCommand(page, 'bookmark');
        assert.deepEqual(await bookmarks(page), [['part1\\chapter1.htm', 'Where the weft starts'], ['intro.htm', 'Introduction']]);
        // Removing both and importing the file brings them back; a file
        // without bookmarks is refused with a word.
        for (let i = 0; i < 2; ++i) await page.locator('.bookmark .remove').first().click();
        await page.waitForSelector('#bookmark-list .bookmark', { state: 'detached' });
        await page.setInputFiles('#bookmark-file', { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{"x":1}') });
        await page.waitForSelector('#message:text("This file holds no bookmarks")');
        await page.setInputFiles('#bookmark-file', { name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(exported)) });
        await page.waitForFunction(() => document.querySelectorAll('#bookmark-list .bookmark').length === 2);
        assert.deepEqual(await bookmarks(page), [['part1\\chapter1.htm', 'Where the weft starts'], ['intro.htm', 'Introduction']]);
      });
    } finally {
      cleanup(dataHome);
    }
  });
});
