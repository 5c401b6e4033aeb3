// Printing a large part of a book: its pages are counted first, many are
// gathered only when the reader says so, with progress and a way to cancel;
// Ctrl+P prints the page on show wherever the focus is.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { buildBook, cleanup, clickCommand, frame, launchBrowser, openReader, startReader, waitForPage } from './helpers.mjs';

const PAGES = 60;

describe('printing a large part', () => {
  let built;
  let reader;
  let browser;
  let page;

  before(async () => {
    const files = { 'index.htm': '<!doctype html><title>Start</title><p id="start">Start</p>' };
    for (let i = 1; i <= PAGES; ++i) {
      const n = String(i).padStart(2, '0');
      files[`part/p${n}.htm`] = `<!doctype html><title>Page ${n}</title><h1>Page ${n}</h1>`;
    }
    built = buildBook(files, ['--title', 'Print Book', '--show-contents']);
    reader = await startReader(built.book);
    browser = await launchBrowser();
    page = await openReader(browser, reader);
    await waitForPage(page, '/book/index.htm');
    await page.evaluate(() => {
      window.printed = [];
      // Printing itself is the browser's: the dialog is taken away here.
      document.addEventListener('load', (event) => {
        if (event.target.id === 'print-frame') event.target.contentWindow.print = () => window.printed.push('group');
      }, true);
    });
  });

  after(async () => {
    await browser?.close();
    await reader?.stop();
    if (built) cleanup(built.dir);
  });

  const chooseGroup = () => page.locator('#contents .caption:text-is("part")').click();
  const title = () => page.locator('#print-title').textContent();

  test('asks first, and a no prints nothing and gives the focus back', async () => {
    await chooseGroup();
    await page.locator('[data-command="print"]').focus();
    await page.keyboard.press('Enter');
    await page.waitForSelector('#print-dialog', { state: 'visible' });
    assert.equal(await title(), `Print ${PAGES} pages?`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'print-go');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#print-dialog', { state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement.dataset.command), 'print');
    assert.equal(await page.locator('#print-frame').count(), 0);
  });

  test('gathering shows progress, keeps the window answering and can be cancelled', async () => {
    // Each page comes slowly, as from a large book.
    await page.route('**/book/part/*', async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 120));
      await route.continue();
    });
    await chooseGroup();
    await clickCommand(page, 'print');
    await page.click('#print-go');
    await page.waitForFunction(() => Number(document.querySelector('#print-progress').value) >= 4);
    assert.match(await title(), new RegExp(`^Gathering pages: \\d+ of ${PAGES}$`));
    // The window answers meanwhile: the progress moves on as it is drawn,
    // and the focus is on Cancel.
    const at = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() =>
      resolve(Number(document.querySelector('#print-progress').value)))));
    await page.waitForFunction((seen) => Number(document.querySelector('#print-progress').value) > seen, at);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'print-cancel');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#print-dialog', { state: 'hidden' });
    await page.waitForFunction(() => /Printing cancelled/.test(document.querySelector('#message').textContent));
    assert.equal(await page.locator('#print-frame').count(), 0);
    assert.deepEqual(await page.evaluate(() => window.printed), []);
    await page.unroute('**/book/part/*');
  });

  test('a yes prints every page of the part, in order, as one document', async () => {
    await chooseGroup();
    await clickCommand(page, 'print');
    await page.click('#print-go');
    await page.waitForFunction(() => window.printed.length === 1);
    const headings = await page.locator('#print-frame').evaluate((f) =>
      [...f.contentDocument.querySelectorAll('.bookloom-print-page h1')].map((h) => h.textContent));
    assert.equal(headings.length, PAGES);
    assert.equal(headings[0], 'Page 01');
    assert.equal(headings[PAGES - 1], `Page ${PAGES}`);
    assert.ok(await page.locator('#print-dialog').isHidden());
  });

  test('Ctrl+P prints the page on show, from the window, the page or the search box', async () => {
    await page.locator('#contents [data-link="index.htm"]').click();
    await waitForPage(page, '/book/index.htm');
    await page.evaluate(() => {
      window.pagePrints = 0;
      window.windowPrints = 0;
      document.querySelector('#page').contentWindow.print = () => { window.pagePrints += 1; };
      window.print = () => { window.windowPrints += 1; };
    });
    await frame(page).locator('#start').click();
    await page.keyboard.press('Control+p');
    await page.locator('#pane-tabs .tab.active').focus();
    await page.keyboard.press('Control+p');
    await clickCommand(page, 'search');
    await page.keyboard.press('Control+p');
    assert.deepEqual(await page.evaluate(() => [window.pagePrints, window.windowPrints]), [3, 0]);
  });
});
