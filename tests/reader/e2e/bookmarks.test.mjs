// Bookmarks and the last page read are kept by the reader in the user's data
// folder, so that they survive a restart on another port with another browser.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { bookPath, cleanup, frame, launchBrowser, openReader, startReader, tempDir, waitForPage, waitForState, clickCommand } from './helpers.mjs';

let dataHome;
let browser;

before(async () => {
  dataHome = tempDir();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  cleanup(dataHome);
});

async function bookmarkTitles(page) {
  await clickCommand(page, 'bookmark');
  return page.locator('#bookmark-list .bookmark').evaluateAll((items) =>
    items.map((li) => [li.dataset.page, li.querySelector('a').textContent]));
}

test('bookmarks and the last page survive a restart', async () => {
  const first = await startReader(bookPath('fixture-book'), { dataHome });
  let page = await openReader(browser, first);
  await waitForPage(page, '/book/intro.htm');
  await clickCommand(page, 'bookmark');
  assert.equal(await page.locator('#bookmark-empty').textContent(), 'No bookmarks yet');
  await page.click('#bookmark-add');
  await frame(page).locator('#to-chapter').click();
  await waitForPage(page, '/book/part1/chapter1.htm');
  await page.keyboard.press('Control+d');
  await page.waitForFunction(() => document.querySelectorAll('#bookmark-list .bookmark').length === 2);
  const firstPort = first.port;
  await page.context().close();
  await first.stop();

  // The state lives in <data>/bookloom-reader/<book id>/state.json, beside
  // the folder of kept search indexes.
  const folders = readdirSync(path.join(dataHome, 'bookloom-reader')).filter((name) => name !== 'search-index');
  assert.equal(folders.length, 1);
  assert.match(folders[0], /^[0-9a-f]{8}$/);
  const saved = JSON.parse(readFileSync(path.join(dataHome, 'bookloom-reader', folders[0], 'state.json'), 'utf8'));
  assert.equal(saved.lastPage, 'part1\\chapter1.htm');

  const second = await startReader(bookPath('fixture-book'), { dataHome, args: ['--port', String(firstPort + 1)] });
  assert.notEqual(second.port, firstPort);
  page = await openReader(browser, second);
  try {
    assert.deepEqual(await bookmarkTitles(page), [['intro.htm', 'Introduction'], ['part1\\chapter1.htm', 'Chapter 1']]);
    // The start page is still the Default one; the last page is offered.
    await waitForPage(page, '/book/intro.htm');
    assert.equal(await page.locator('#resume-link').textContent(), 'Continue reading: Chapter 1');
    await page.click('#resume-link');
    await waitForPage(page, '/book/part1/chapter1.htm');
    // Jump to a bookmark, then remove it.
    await page.click('#bookmark-list .bookmark[data-page="intro.htm"] a');
    await waitForPage(page, '/book/intro.htm');
    await page.click('#bookmark-list .bookmark[data-page="intro.htm"] .remove');
    await page.waitForFunction(() => document.querySelectorAll('#bookmark-list .bookmark').length === 1);
  } finally {
    await page.context().close();
    await second.stop();
  }

  const third = await startReader(bookPath('fixture-book'), { dataHome });
  page = await openReader(browser, third);
  try {
    assert.deepEqual(await bookmarkTitles(page), [['part1\\chapter1.htm', 'Chapter 1']]);
  } finally {
    await page.context().close();
    await third.stop();
  }
});

test('a bookmark that cannot be saved is kept and the reader says so', async () => {
  const home = tempDir();
  // A file where the reader's data folder should be: nothing can be saved.
  writeFileSync(path.join(home, 'bookloom-reader'), 'not a folder');
  const reader = await startReader(bookPath('fixture-book'), { dataHome: home });
  const page = await openReader(browser, reader);
  try {
    await waitForPage(page, '/book/intro.htm');
    await clickCommand(page, 'bookmark');
    await page.click('#bookmark-add');
    await page.waitForFunction(() => /cannot be saved/.test(document.querySelector('#message').textContent));
    assert.equal(await page.locator('#message').isVisible(), true);
    assert.equal(await page.locator('#bookmark-list .bookmark').count(), 1);

    // Once it can be written, the next change writes the kept one too.
    rmSync(path.join(home, 'bookloom-reader'));
    await frame(page).locator('#to-chapter').click();
    await waitForPage(page, '/book/part1/chapter1.htm');
    await page.click('#bookmark-add');
    await page.waitForFunction(() => document.querySelector('#message').textContent === 'Bookmarks saved');
    // The page's own state change may be the one that wrote first: the
    // file is read once the second bookmark is in the reader's state.
    await waitForState(page, (state) => state.bookmarks.length === 2);
    const [folder] = readdirSync(path.join(home, 'bookloom-reader')).filter((name) => name !== 'search-index');
    const saved = JSON.parse(readFileSync(path.join(home, 'bookloom-reader', folder, 'state.json'), 'utf8'));
    assert.deepEqual(saved.bookmarks.map((b) => b.page), ['intro.htm', 'part1\\chapter1.htm']);
  } finally {
    await page.context().close();
    await reader.stop();
    cleanup(home);
  }
});
