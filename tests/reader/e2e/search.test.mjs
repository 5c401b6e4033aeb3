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

  test('finds stemmed words and quoted phrases, counting the matches of each page', async () => {
    // "warps" and "warping" are found by their stem, and "weaving" finds "weave".
    assert.deepEqual((await find('warps')).map((h) => h.page).sort(), ['intro.htm', 'notes.txt', 'part1\\chapter1.htm']);
    const phrase = await find('"the weft across"');
    assert.deepEqual(phrase.map((h) => h.page), ['part1\\chapter1.htm']);
    assert.deepEqual(await find('"across the weft"'), []);
    await find('shuttles');
    const perPage = await page.locator('#search-results li').evaluateAll((items) =>
      items.map((li) => [li.querySelector('a').dataset.page, li.querySelector('.count').textContent]));
    assert.deepEqual(perPage.sort(), [['intro.htm', 'Matches: 1'], ['part1\\chapter1.htm', 'Matches: 1']]);
  });

  test('shows results as one types, after a short pause', async () => {
    await page.fill('#search', 'heddle');
    await page.waitForFunction(() => document.querySelector('#search-results a')?.dataset.page === 'notes.txt');
    assert.equal(await page.locator('#search-status').textContent(), 'Pages found: 1');
  });

  async function openHit(pageName, path) {
    await page.click(`#search-results a[data-page="${pageName.replace(/\\/g, '\\\\')}"]`);
    await waitForPage(page, path);
    await page.waitForFunction(() => document.querySelector('#page').contentDocument.querySelector('mark.bookloom-search'));
    return frame(page).locator('mark.bookloom-search').allTextContents();
  }

  test('marks a word found by its stem and a phrase as one, and steps through the marks', async () => {
    await find('shuttle');
    assert.deepEqual(await openHit('part1\\chapter1.htm', '/book/part1/chapter1.htm'), ['Shuttles']);
    await find('"the weft across"');
    assert.deepEqual(await openHit('part1\\chapter1.htm', '/book/part1/chapter1.htm'), ['the weft across']);
    // Two marks on the introduction; F3 and Shift+F3 go from one to the other.
    await find('loom shuttles');
    assert.deepEqual(await openHit('intro.htm', '/book/intro.htm'), ['looms', 'shuttles']);
    const current = () => frame(page).locator('mark[data-current]').evaluate((m) =>
      [...m.ownerDocument.querySelectorAll('mark.bookloom-search')].indexOf(m));
    assert.equal(await current(), 0);
    await page.keyboard.press('F3');
    assert.equal(await current(), 1);
    await page.keyboard.press('Shift+F3');
    assert.equal(await current(), 0);
  });

  test('takes the word being typed as the start of one, and tells the operators', async () => {
    await page.fill('#search', 'quetzal');
    await page.waitForFunction(() => document.querySelector('#search-results a')?.dataset.page === 'part1\\deeper\\deepest\\page.htm');
    assert.equal(await page.locator('#search-status').textContent(), 'Pages found: 1');
    assert.match(await page.locator('#search-help').textContent(), /OR.*-word.*title:/);
    assert.deepEqual((await find('shuttles OR heddle')).map((h) => h.page).sort(), ['intro.htm', 'notes.txt', 'part1\\chapter1.htm']);
    assert.deepEqual((await find('shuttles -weft')).map((h) => h.page), ['intro.htm']);
    assert.deepEqual((await find('title:chapter')).map((h) => h.page), ['part1\\chapter1.htm']);
    assert.ok(await page.locator('#search-more').isHidden());
  });

  test('finds text in the page on show', async () => {
    await find('shuttle');
    await openHit('part1\\chapter1.htm', '/book/part1/chapter1.htm');
    await page.fill('#find', 'weft acr');
    await page.waitForFunction(() => document.querySelector('#page').contentDocument.querySelector('mark.bookloom-find'));
    assert.deepEqual(await frame(page).locator('mark.bookloom-find').allTextContents(), ['weft acr']);
    assert.equal(await page.locator('#find-status').textContent(), '1 of 1');
    await page.fill('#find', 'no such text');
    await page.waitForFunction(() => document.querySelector('#find-status').textContent === 'No matches in this page');
    assert.equal(await frame(page).locator('mark.bookloom-find').count(), 0);
  });

  test('searches plain text pages and leaves the about pages out', async () => {
    assert.deepEqual((await find('heddle')).map((h) => h.page), ['notes.txt']);
    assert.deepEqual(await find('version one'), []);
  });
});

describe('the index of keywords', () => {
  test('lists the pages\' keywords alphabetically, each leading to its pages', async () => {
    const session = await openSession(bookPath('fixture-book'));
    try {
      const { page } = session;
      await page.waitForSelector('.tab[data-view="index"]', { state: 'visible' });
      await page.click('.tab[data-view="index"]');
      const entries = await page.locator('#index-list > li').evaluateAll((items) => items.map((li) =>
        [li.dataset.keyword, ...[...li.querySelectorAll('a')].map((a) => a.dataset.page)]));
      // Letter case aside; a keyword of two pages lists both.
      assert.deepEqual(entries, [['loom', 'intro.htm'], ['shuttle', 'intro.htm', 'part1\\chapter1.htm'],
        ['warp', 'intro.htm'], ['weft', 'part1\\chapter1.htm']]);
      await page.fill('#index-filter', 'we');
      assert.deepEqual(await page.locator('#index-list > li:visible').evaluateAll((l) => l.map((li) => li.dataset.keyword)), ['weft']);
      await page.press('#index-filter', 'Enter');
      await waitForPage(page, '/book/part1/chapter1.htm');
    } finally {
      await closeSession(session);
    }
  });

  test('is not there when no page has keywords', async () => {
    const session = await openSession(bookPath('sample-plain'));
    try {
      const { page } = session;
      // The index is built by then, and the tab would show at once.
      for (let ready = false; !ready;) ready = await page.evaluate(async () => (await (await fetch('/api/index')).json()).ready);
      await page.waitForTimeout(300);
      assert.ok(await page.locator('.tab[data-view="index"]').isHidden());
    } finally {
      await closeSession(session);
    }
  });
});
