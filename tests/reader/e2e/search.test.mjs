// Full-text search of the fixture book, words marked in the page found.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, frame, openSession, waitForPage, clickCommand } from './helpers.mjs';

describe('search', () => {
  let reader;
  let browser;
  let page;

  before(async () => {
    ({ reader, browser, page } = await openSession(bookPath('fixture-book')));
    await clickCommand(page, 'search');
  });

  after(() => closeSession({ reader, browser }));

  async function find(words) {
    await page.fill('#search', words);
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => {
      const status = document.querySelector('#search-status').textContent;
      return status && status !== 'Searching...';
    });
    return page.locator('#search-results li').evaluateAll((items) => items.map((li) => ({
      page: li.querySelector('a').dataset.page,
      caption: li.querySelector('a').textContent,
      marks: [...li.querySelectorAll('.snippet mark')].map((m) => m.textContent),
    })));
  }

  test('finds a word on a page three levels deep and marks it there', async () => {
    const hits = await find('Quetzalcoatlus');
    assert.deepEqual(hits, [{ page: 'part1\\deeper\\deepest\\page.htm', caption: 'The deepest page', marks: ['quetzalcoatlus'] }]);
    assert.equal(await page.locator('#search-status').textContent(), 'Pages found: 1');
    await page.click('#search-results a');
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    await page.waitForFunction(() => document.querySelector('#page').contentDocument.querySelector('mark.bookloom-mark'));
    assert.deepEqual(await frame(page).locator('mark.bookloom-mark').allTextContents(), ['quetzalcoatlus']);
  });

  test('needs every word and ranks pages by them', async () => {
    const both = await find('warp shuttles');
    assert.deepEqual(both.map((h) => h.page).sort(), ['intro.htm', 'part1\\chapter1.htm']);
    const warp = await find('warp');
    assert.deepEqual(warp.map((h) => h.page).sort(), ['intro.htm', 'notes.txt', 'part1\\chapter1.htm']);
    // The page titled and captioned "Introduction" comes before the one that
    // only links to it.
    const introduction = await find('introduction');
    assert.deepEqual(introduction.map((h) => h.page), ['intro.htm', 'index.htm', 'part1\\chapter1.htm']);
    assert.deepEqual(await find('warp nowhere-such-word'), []);
    assert.equal(await page.locator('#search-status').textContent(), 'No pages found');
  });

  test('finds Chinese and Japanese text in pages of legacy code pages', async () => {
    const chinese = await find('搜索测试');
    assert.deepEqual(chinese.map((h) => [h.page, h.caption]), [['lang\\chinese.htm', 'Chinese page']]);
    assert.deepEqual(chinese[0].marks, ['搜索测试']);
    const japanese = await find('テキスト');
    assert.deepEqual(japanese.map((h) => h.page), ['lang\\japanese.htm']);
    await page.click('#search-results a');
    await waitForPage(page, '/book/lang/japanese.htm');
    await page.waitForFunction(() => document.querySelector('#page').contentDocument.querySelector('mark.bookloom-mark'));
    assert.deepEqual(await frame(page).locator('mark.bookloom-mark').allTextContents(), ['テキスト']);
    // The page itself shows in its own code page.
    assert.equal(await frame(page).locator('h1').textContent(), '日本語');
  });

  test('searches plain text pages and leaves the about pages out', async () => {
    assert.deepEqual((await find('heddle')).map((h) => h.page), ['notes.txt']);
    assert.deepEqual(await find('version one'), []);
  });
});
