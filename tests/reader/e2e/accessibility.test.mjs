// The reader's own interface for assistive technology and the keyboard:
// axe-core's WCAG 2.1 A and AA rules over every pane under every shipped
// skin, with no skin, and with no skin in the system's dark mode; the
// contents tree walked by keyboard.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { bookPath, closeSession, launchBrowser, openReader, openSession, pageOnShow, startReader, waitForPage, clickCommand, resizeWindow } from './helpers.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The violations of axe's WCAG A/AA rules in the reader's window (the book's
// own pages in the frame are not the reader's to fix).
async function violations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      iframes: false,
      resultTypes: ['violations'],
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => `${n.target.join(' ')} ${n.failureSummary.split('\n')[1] || ''}`).join(' | ')}`);
  });
}

async function eachPane(page, check) {
  await page.waitForFunction(() => document.querySelector('#page').contentDocument?.readyState === 'complete');
  await check('contents');
  await clickCommand(page, 'search');
  await page.fill('#search', 'warp');
  await page.press('#search', 'Enter');
  await page.waitForSelector('#search-results li');
  await check('search with results');
  await clickCommand(page, 'bookmark');
  await page.click('#bookmark-add');
  await page.waitForSelector('#bookmark-list li');
  await check('bookmarks');
  await clickCommand(page, 'about');
  await page.waitForSelector('#about', { state: 'visible' });
  await check('about');
  await page.keyboard.press('Escape');
}

describe('axe-core finds nothing in the reader\'s interface', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(() => browser?.close());

  for (const [book, look, scheme] of [
    ['sample-book', 'Ocean', 'light'], ['sample-graphite', 'Graphite', 'light'], ['sample-parchment', 'Parchment', 'light'],
    ['sample-plain', 'no skin', 'light'], ['sample-plain', 'no skin, dark', 'dark'],
  ]) {
    test(look, async () => {
      const reader = await startReader(bookPath(book));
      try {
        const page = await openReader(browser, reader);
        await page.emulateMedia({ colorScheme: scheme });
        if (book === 'sample-plain') {
          // Without a skin the reader follows the system's light or dark preference.
          await page.waitForFunction((dark) => {
            const [r, g, b] = getComputedStyle(document.querySelector('#pane')).backgroundColor.match(/\d+/g).map(Number);
            return (r + g + b) / 3 < 80 === dark;
          }, scheme === 'dark', { timeout: 3000 });
        }
        const found = [];
        await eachPane(page, async (pane) => {
          for (const v of await violations(page)) found.push(`${pane}: ${v}`);
        });
        assert.deepEqual(found, []);
        await page.context().close();
      } finally {
        await reader.stop();
      }
    });
  }
});

describe('the contents tree by keyboard', () => {
  let session;
  before(async () => { session = await openSession(bookPath('fixture-book')); });
  after(() => closeSession(session));

  // The focused tree item: its caption, level and expanded state.
  const focusedItem = (page) => page.evaluate(() => {
    const item = document.activeElement;
    if (item.getAttribute('role') !== 'treeitem') return null;
    return [item.querySelector('.caption').textContent, item.getAttribute('aria-level'), item.getAttribute('aria-expanded')];
  });

  test('is a tree with items, levels and groups', async () => {
    const { page } = session;
    assert.equal(await page.locator('#contents').getAttribute('role'), 'tree');
    const items = await page.locator('#contents [role="treeitem"]').evaluateAll((all) => all.map((li) => [
      li.querySelector('.caption').textContent, li.getAttribute('aria-level'), li.getAttribute('aria-expanded'),
      li.querySelector(':scope > [role="group"]') ? 'group' : '']));
    assert.deepEqual(items.slice(0, 4), [
      ['Introduction', '1', null, ''], ['Part One', '1', 'false', 'group'], ['Chapter 1', '2', null, ''],
      ['Deeper things', '2', 'false', 'group']]);
    // One item is reachable by Tab, the others by arrows.
    assert.equal(await page.locator('#contents [role="treeitem"][tabindex="0"]').count(), 1);
  });

  test('arrows, Home, End, type-ahead and Enter walk and open it', async () => {
    const { page } = session;
    await page.locator('#contents [role="treeitem"][tabindex="0"]').focus();
    await page.keyboard.press('Home');
    assert.deepEqual(await focusedItem(page), ['Introduction', '1', null]);
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focusedItem(page), ['Part One', '1', 'false']);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await focusedItem(page), ['Part One', '1', 'true']);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await focusedItem(page), ['Chapter 1', '2', null]);
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await focusedItem(page), ['Part One', '1', 'true']);
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await focusedItem(page), ['Part One', '1', 'false']);
    await page.keyboard.press('End');
    assert.deepEqual(await focusedItem(page), ['Lost page', '1', null]);
    // Typing a caption's first letters goes to it.
    await page.keyboard.type('ho');
    assert.deepEqual(await focusedItem(page), ['Home page', '1', null]);
    // After a pause a letter starts afresh, from the item after the focused one.
    await page.waitForTimeout(800);
    await page.keyboard.type('l');
    assert.deepEqual(await focusedItem(page), ['Lost page', '1', null]);
    await page.waitForTimeout(800);
    await page.keyboard.type('l');
    assert.deepEqual(await focusedItem(page), ['Languages', '1', 'false']);
    await page.keyboard.press('Home');
    await page.keyboard.press('Enter');
    await waitForPage(page, '/book/intro.htm');
    assert.equal(await page.locator('#contents [role="treeitem"][aria-selected="true"] .caption').textContent(), 'Introduction');
    // The focus shows.
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement.querySelector('.row')).outlineStyle);
    assert.equal(outline, 'solid');
    assert.equal(await pageOnShow(page), '/book/intro.htm');
  });

  test('every command is reachable by keyboard', async () => {
    const { page } = session;
    await resizeWindow(page, 640, 480);
    await page.waitForSelector('#more', { state: 'visible' });
    // The toolbar's buttons and the menu's items together hold every command shown.
    await page.focus('#more');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#more-menu .menu-item');
    const inMenu = await page.locator('#more-menu .menu-item').evaluateAll((items) => items.map((i) => i.dataset.menuCommand));
    const onBar = await page.locator('#commands .command:not(.overflowed):not([hidden])').evaluateAll((b) => b.map((x) => x.dataset.command));
    assert.equal(onBar.length + inMenu.length, 16);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.menuCommand), inMenu[0]);
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.menuCommand), inMenu[inMenu.length - 1]);
    // Tab goes round the menu's items and stays in it.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.menuCommand), inMenu[0]);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.menuCommand), inMenu[inMenu.length - 1]);
    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#more-menu').isHidden());
    assert.equal(await page.evaluate(() => document.activeElement.id), 'more');
    await resizeWindow(page, 1000, 700);
  });
});
