// A book whose texts carry markup and script addresses: title, captions,
// labels, status texts and the logo's address. The reader shows them as text
// and never runs them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, openSession, waitForPage } from './helpers.mjs';

describe('a book with hostile texts', () => {
  let reader;
  let browser;
  let page;

  before(async () => {
    ({ reader, browser, page } = await openSession(bookPath('fixture-hostile')));
    await waitForPage(page, '/book/intro.htm');
  });

  after(() => closeSession({ reader, browser }));

  const ran = () => page.evaluate(() => {
    const frame = document.querySelector('#page').contentWindow;
    return [window.bookloomHostile, frame.bookloomHostile];
  });

  test('shows captions, title, labels and status texts as text', async () => {
    const captions = await page.locator('#contents [data-link] .caption').allTextContents();
    assert.deepEqual(captions, ['<img src=x onerror="window.bookloomHostile=5">Intro',
      '<script>window.bookloomHostile=6</script>']);
    assert.equal(await page.title(), 'Introduction - <img src=x onerror="window.bookloomHostile=1">Hostile');
    assert.equal(await page.locator('[data-command="back"] .label').textContent(),
      '<img src=x onerror="window.bookloomHostile=4">');
    assert.equal(await page.locator('#status1').textContent(), '<b onmouseover="window.bookloomHostile=3">Product</b>');
    assert.equal(await page.locator('img[src="x"], script:not([src]), b[onmouseover]').count(), 0);
    assert.deepEqual(await ran(), [undefined, undefined]);
  });

  test('a script address of the logo or of a node is never followed', async () => {
    const logo = page.locator('#logo');
    await logo.waitFor({ state: 'visible' });
    const href = await logo.getAttribute('href');
    assert.ok(href === null || !/^\s*javascript:/i.test(href), `logo address ${href}`);
    await logo.click();
    await page.locator('#contents [data-link]').nth(1).click();
    await page.waitForTimeout(300);
    assert.deepEqual(await ran(), [undefined, undefined]);
  });
});
