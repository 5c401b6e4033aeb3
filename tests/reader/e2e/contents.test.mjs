// The contents of the fixture book sent a group at a time (the reader
// started with a budget of one node, so only the top level comes first):
// the same tree once every group is opened, sync and Down on nodes that had
// not come yet, printing a group not opened.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, clickCommand, frame, launchBrowser, openReader, startReader, waitForPage } from './helpers.mjs';

const WHOLE_TREE = [
  ['Introduction', 'intro.htm'],
  ['Part One', ''],
  ['Chapter 1', 'part1\\chapter1.htm'],
  ['Deeper things', ''],
  ['The deepest page', 'part1\\deeper\\deepest\\page.htm'],
  ['Languages', ''],
  ['Chinese page', 'lang\\chinese.htm'],
  ['Japanese page', 'lang\\japanese.htm'],
  ['Plain notes', 'notes.txt'],
  ['Home page', 'index.htm'],
  ['Lost page', 'missing.htm'],
];

const rows = (page) => page.locator('#contents [data-link]').evaluateAll((all) =>
  all.map((row) => [row.querySelector('.caption').textContent, row.dataset.link]));

describe('contents sent a group at a time', () => {
  let reader;
  let browser;

  before(async () => {
    reader = await startReader(bookPath('fixture-book'), { args: ['--contents-budget', '1'] });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await reader?.stop();
  });

  async function open() {
    const page = await openReader(browser, reader);
    await waitForPage(page, '/book/intro.htm');
    return page;
  }

  test('shows the top level first and the whole tree once every group is opened', async () => {
    const page = await open();
    assert.deepEqual(await rows(page), WHOLE_TREE.filter(([caption]) =>
      ['Introduction', 'Part One', 'Languages', 'Home page', 'Lost page'].includes(caption)));
    const closed = page.locator('#contents li[aria-expanded="false"] > .row > .expander');
    while (await closed.count()) {
      const index = await closed.first().locator('..').getAttribute('data-index');
      await closed.first().click();
      await page.waitForSelector(`#contents .row[data-index="${index}"] + ul[role="group"]`, { state: 'attached' });
    }
    assert.deepEqual(await rows(page), WHOLE_TREE);
    assert.deepEqual(await page.locator('#contents [data-index]').evaluateAll((all) => all.map((row) => Number(row.dataset.index))),
      WHOLE_TREE.map((_, index) => index));
    assert.deepEqual(page.readerErrors.map(String), []);
    await page.context().close();
  });

  test('a page reached inside the book selects its node before its groups were opened', async () => {
    const page = await open();
    assert.equal(await page.locator('#contents [data-index="4"]').count(), 0);
    await frame(page).locator('#to-chapter').click();
    await waitForPage(page, '/book/part1/chapter1.htm');
    await frame(page).locator('#to-deepest').click();
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    await page.waitForFunction(() => document.querySelector('#contents [data-index="4"]')?.classList.contains('selected'));
    assert.ok(await page.locator('#contents [data-index="4"]').isVisible(), 'the ancestors of the synced node are open');
    assert.equal(await page.locator('#contents [role="treeitem"][aria-selected="true"] .caption').textContent(), 'The deepest page');
    await page.context().close();
  });

  test('Down and Up step through pages of groups not opened', async () => {
    const page = await open();
    await clickCommand(page, 'down');
    await waitForPage(page, '/book/part1/chapter1.htm');
    await page.waitForFunction(() => document.querySelector('#contents [data-index="2"]')?.classList.contains('selected'));
    await clickCommand(page, 'down');
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    await clickCommand(page, 'up');
    await waitForPage(page, '/book/part1/chapter1.htm');
    await page.context().close();
  });
});
