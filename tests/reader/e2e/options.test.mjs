// The plain fixture book turns the reader options off: no skin, no status bar, no button labels, the Up button hidden, the contents pane
// hidden at startup, copying and the context menu suppressed, and an about
// dialog that shows the splash picture.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, frame, openReader, openSession, startReader, waitForPage, clickCommand } from './helpers.mjs';

describe('reader options of the plain book', () => {
  let reader;
  let browser;
  let page;

  before(async () => ({ reader, browser, page } = await openSession(bookPath('fixture-plain'))));

  after(() => closeSession({ reader, browser }));

  test('without a Default page the first contents node with a page comes first', async () => {
    await waitForPage(page, '/book/intro.htm');
  });

  test('hides what the book switched off', async () => {
    await page.waitForSelector('#splash', { state: 'hidden', timeout: 3000 });
    assert.ok(!(await page.locator('#statusbar').isVisible()));
    assert.ok(!(await page.locator('#logo').isVisible()), 'no logo');
    assert.ok(!(await page.locator('#skin').isVisible()), 'no skin');
    assert.ok(!(await page.locator('#pane').isVisible()), 'contents hidden at startup');
    assert.ok(!(await page.locator('[data-command="up"]').isVisible()), 'Up hidden by Coolbar');
    assert.ok(await page.locator('[data-command="down"]').isVisible());
    assert.equal(await page.locator('[data-command="back"]').getAttribute('title'), 'Go back (Alt+Left)');
    assert.ok(!(await page.locator('[data-command="back"] .label').isVisible()), 'no button labels');
    assert.equal(await page.locator('#toolbar').evaluate((t) => t.style.backgroundImage), '');
    // Hot tracking stays on; [+][-], the selection and flat scroll bars are off.
    assert.deepEqual(await page.evaluate(() => [...document.body.classList].sort()), ['hot-track', 'no-buttons']);
    assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('flat-scroll'))));
  });

  test('suppresses the context menu and copying inside the pages', async () => {
    const suppressed = await frame(page).locator('body').evaluate((body) => {
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      const copy = new Event('copy', { bubbles: true, cancelable: true });
      body.dispatchEvent(menu);
      body.dispatchEvent(copy);
      return [menu.defaultPrevented, copy.defaultPrevented, getComputedStyle(body).userSelect];
    });
    assert.deepEqual(suppressed, [true, true, 'none']);
  });

  test('the skinned book allows them', async () => {
    const skinned = await startReader(bookPath('fixture-book'));
    const other = await openReader(browser, skinned);
    try {
      await waitForPage(other, '/book/intro.htm');
      const allowed = await frame(other).locator('body').evaluate((body) => {
        const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        body.dispatchEvent(menu);
        return [menu.defaultPrevented, getComputedStyle(body).userSelect];
      });
      assert.deepEqual(allowed, [false, 'auto']);
    } finally {
      await other.context().close();
      await skinned.stop();
    }
  });

  test('the about dialog shows the splash picture and closes on a click', async () => {
    await clickCommand(page, 'about');
    const img = page.locator('#about-body img');
    assert.match(await img.getAttribute('src'), /splash\.bmp$/);
    await img.click();
    await page.waitForSelector('#about', { state: 'hidden' });
  });

  test('Contents brings the pane back at its width', async () => {
    await clickCommand(page, 'contents');
    assert.equal(await page.locator('#pane').evaluate((pane) => pane.getBoundingClientRect().width), 180);
    // The splitter resizes it.
    const splitter = await page.locator('#splitter').boundingBox();
    await page.mouse.move(splitter.x + 2, splitter.y + 100);
    await page.mouse.down();
    await page.mouse.move(splitter.x + 62, splitter.y + 100, { steps: 4 });
    await page.mouse.up();
    assert.equal(await page.locator('#pane').evaluate((pane) => pane.getBoundingClientRect().width), 240);
  });
});
