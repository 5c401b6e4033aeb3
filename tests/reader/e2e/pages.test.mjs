// What the reader does with the book's pages: night reading darkens light
// pages (pictures kept), and Print with a group of the contents chosen
// prints all of the group's pages as one document.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, frame, openSession, waitForPage, clickCommand } from './helpers.mjs';

describe('night reading and printing a part', () => {
  let session;
  before(async () => {
    session = await openSession(bookPath('fixture-book'));
    await session.page.click('#splash');
  });
  after(() => closeSession(session));

  test('night reading inverts a light page but not its pictures, and is remembered', async () => {
    const { page } = session;
    await waitForPage(page, '/book/intro.htm');
    const filters = () => frame(page).locator('#picture').evaluate((img) => [
      getComputedStyle(img.ownerDocument.documentElement).filter, getComputedStyle(img).filter]);
    assert.deepEqual(await filters(), ['none', 'none']);
    // The reader's own window: light under this skin, dark at night; its
    // pictures keep their colours.
    const shades = () => page.evaluate(() => ['#toolbar', '#pane', '#pane-tabs', '#statusbar', '#about-box'].map((s) => {
      const [r, g, b] = getComputedStyle(document.querySelector(s)).backgroundColor.match(/\d+/g).map(Number);
      return Math.round((r + g + b) / 3);
    }));
    assert.ok((await shades()).every((v) => v > 128), `by day: ${await shades()}`);
    await page.click('#night');
    assert.equal(await page.locator('#night').getAttribute('aria-pressed'), 'true');
    assert.ok((await shades()).every((v) => v < 80), `at night: ${await shades()}`);
    assert.equal(await page.locator('#toolbar').evaluate((t) => getComputedStyle(t).backgroundImage), 'none');
    assert.equal(await page.locator('[data-command="back"] img').evaluate((img) => getComputedStyle(img).filter), 'none');
    const [pageFilter, pictureFilter] = await filters();
    assert.match(pageFilter, /invert/);
    assert.match(pictureFilter, /invert\(1\)/);  // turned back
    // The next page is dark too, and the choice is kept for the next start.
    await frame(page).locator('#to-chapter').click();
    await waitForPage(page, '/book/part1/chapter1.htm');
    assert.match(await frame(page).locator('html').evaluate((h) => getComputedStyle(h).filter), /invert/);
    assert.equal((await page.evaluate(async () => (await fetch('/api/state')).json())).view.night, 1);
    await page.keyboard.press('Alt+n');
    assert.equal(await frame(page).locator('html').evaluate((h) => getComputedStyle(h).filter), 'none');
  });

  test('Print with a group chosen prints its pages as one document', async () => {
    const { page } = session;
    // Printing itself is the browser's: the dialog is taken away here.
    await page.evaluate(() => { window.printed = []; });
    await page.locator('#contents .caption:text("Part One")').click();
    // Caught on its way down, before the reader's own listener prints.
    await page.evaluate(() => document.addEventListener('load', (event) => {
      if (event.target.id === 'print-frame') event.target.contentWindow.print = () => window.printed.push('group');
    }, true));
    await clickCommand(page, 'print');
    await page.waitForFunction(() => window.printed.length === 1);
    const pages = await page.locator('#print-frame').evaluate((f) =>
      [...f.contentDocument.querySelectorAll('.bookloom-print-page')].map((s) => [s.dataset.page, s.querySelector('h1, h2')?.textContent]));
    assert.deepEqual(pages.map((p) => p[0]), ['part1\\chapter1.htm', 'part1\\deeper\\deepest\\page.htm']);
    assert.equal(pages[0][1], 'Chapter one');
    // Their pictures and style sheets still load from the pages' own folders.
    const links = await page.locator('#print-frame').evaluate((f) =>
      [...f.contentDocument.querySelectorAll('link[rel="stylesheet"]')].map((l) => new URL(l.href).pathname));
    assert.deepEqual(links, ['/book/css/book.css']);
    // A page chosen afterwards is printed alone again.
    await page.locator('#contents [data-link="intro.htm"]').click();
    await waitForPage(page, '/book/intro.htm');
    await page.evaluate(() => { document.querySelector('#page').contentWindow.print = () => window.printed.push('page'); });
    await clickCommand(page, 'print');
    await page.waitForFunction(() => window.printed.length === 2);
    assert.deepEqual(await page.evaluate(() => window.printed), ['group', 'page']);
  });
});
