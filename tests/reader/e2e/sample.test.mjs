// The sample book as `bookloom build` compiles it: every contents node opens
// its page, a word of a page is found by search, the skin is drawn.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, frame, openSession, clickCommand } from './helpers.mjs';

const sample = bookPath('sample-book');

describe('the compiled sample book', () => {
  let reader;
  let browser;
  let page;

  before(async () => ({ reader, browser, page } = await openSession(sample)));

  after(() => closeSession({ reader, browser }));

  test('every contents node with a link opens its page', async () => {
    const links = await page.locator('#contents [data-link]').evaluateAll((rows) =>
      rows.map((row) => ({ index: row.dataset.index, link: row.dataset.link, missing: row.classList.contains('missing') })));
    const pages = links.filter((l) => l.link);
    assert.ok(pages.length > 5, `pages in the contents: ${pages.length}`);
    assert.deepEqual(pages.filter((l) => l.missing), []);
    for (const { index, link } of pages) {
      const status = await page.evaluate(async (member) => {
        const url = '/book/' + member.split('\\').map(encodeURIComponent).join('/');
        return (await fetch(url)).status;
      }, link);
      assert.equal(status, 200, link);
      const row = page.locator(`#contents [data-index="${index}"]`);
      if (await row.isVisible()) await row.click();
    }
    assert.deepEqual(page.readerErrors.map(String), []);
  });

  test('finds a word of the page on show', async () => {
    await page.waitForFunction(() => document.querySelector('#page').contentDocument?.readyState === 'complete');
    const word = await frame(page).locator('body').evaluate((body) =>
      (body.innerText.match(/\p{L}{7,}/gu) || [])[0]);
    assert.ok(word, 'the page has a word to look for');
    await clickCommand(page, 'search');
    await page.fill('#search', word);
    await page.press('#search', 'Enter');
    await page.waitForSelector('#search-results li');
    assert.match(await page.locator('#search-status').textContent(), /^Pages found: \d+$/);
  });

  test('wears its skin', async () => {
    await page.waitForSelector('body[data-skin="drawn"]');
    assert.ok(Number(await page.locator('#skin').getAttribute('data-pieces')) > 0);
  });
});
