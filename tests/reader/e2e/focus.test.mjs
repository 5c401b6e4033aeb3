// The reader by keyboard: dialogs and menus take the focus, keep Tab inside,
// close on Escape and give the focus back; bookmarks keep it through renames
// and removals; cut-off names of the tree and of the pane's tabs show in full
// on focus; the tabs fit the default window.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, clickCommand, closeSession, frame, openSession, resizeWindow, waitForPage } from './helpers.mjs';

// Where the focus is: the id (or command) of the focused element and
// whether it lies inside the element selector names (a frame's page counts
// as its frame).
const focusInside = (page, selector) => page.evaluate((s) => {
  let el = document.activeElement;
  const box = document.querySelector(s);
  return { inside: !!box && box.contains(el), id: el.id || el.dataset.command || el.dataset.menuCommand || el.tagName };
}, selector);

describe('dialogs, menus and lists by keyboard', () => {
  let session;
  before(async () => {
    session = await openSession(bookPath('fixture-book'));
    await session.page.click('#splash');
    await waitForPage(session.page, '/book/intro.htm');
  });
  after(() => closeSession(session));

  test('the About dialog takes the focus, keeps Tab inside, and Escape gives it back to its button', async () => {
    const { page } = session;
    await resizeWindow(page, 1600, 700);
    await page.locator('[data-command="about"]').press('Enter');
    await page.waitForSelector('#about', { state: 'visible' });
    await page.waitForFunction(() => document.querySelector('#about-frame')?.contentDocument?.readyState === 'complete');
    assert.deepEqual(await focusInside(page, '#about'), { inside: true, id: 'about-close' });
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      assert.equal((await focusInside(page, '#about')).inside, true, `after ${key}`);
    }
    // The rest of the window cannot be reached meanwhile.
    assert.equal(await page.locator('#app').evaluate((app) => app.inert), true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#about', { state: 'hidden' });
    assert.deepEqual(await focusInside(page, '#toolbar'), { inside: true, id: 'about' });
    assert.equal(await page.locator('#app').evaluate((app) => app.inert), false);
    await resizeWindow(page, 1000, 700);
  });

  test('a dialog opened from the menu of commands gives the focus back to the menu\'s button', async () => {
    const { page } = session;
    await resizeWindow(page, 640, 480);
    await page.locator('#more').press('Enter');
    await page.locator('#more-menu [data-menu-command="about"]').click();
    await page.waitForSelector('#about', { state: 'visible' });
    await page.keyboard.press('Escape');
    assert.deepEqual(await focusInside(page, '#toolbar'), { inside: true, id: 'more' });
    await resizeWindow(page, 1000, 700);
  });

  test('renaming and removing bookmarks keeps the focus in the list', async () => {
    const { page } = session;
    // Each step waits for its own page: the one before it is complete too.
    const steps = [
      [() => page.locator('#contents [data-link="intro.htm"]').click(), '/book/intro.htm'],
      [() => frame(page).locator('#to-chapter').click(), '/book/part1/chapter1.htm'],
      [() => clickCommand(page, 'home'), '/book/index.htm'],
    ];
    for (const [n, [go, shown]] of steps.entries()) {
      await go();
      await waitForPage(page, shown);
      await page.keyboard.press('Control+d');
      await page.waitForFunction((count) => document.querySelectorAll('#bookmark-list li').length === count, n + 1);
    }
    await page.locator('#bookmark-list li').nth(1).locator('.rename').focus();
    await page.keyboard.press('Enter');
    await page.keyboard.type('Renamed');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('#bookmark-list a')[1]?.textContent === 'Renamed');
    assert.equal((await focusInside(page, '#bookmark-list')).inside, true, 'after a rename');
    for (const left of [2, 1, 0]) {
      await page.locator('#bookmark-list li').nth(left === 2 ? 1 : 0).locator('.remove').focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction((n) => document.querySelectorAll('#bookmark-list li').length === n, left);
      const where = await focusInside(page, '#bookmarks');
      assert.equal(where.inside, true, `after a removal, ${left} left`);
      if (left) assert.equal((await focusInside(page, '#bookmark-list')).inside, true);
      else assert.equal(where.id, 'bookmark-add');
    }
  });

  test('a caption cut off by the pane shows in full on keyboard focus', async () => {
    const { page } = session;
    await page.click('.tab[data-view="contents"]');
    await page.evaluate(() => { document.querySelector('#pane').style.width = '90px'; });
    await page.mouse.move(600, 400);
    await page.locator('#contents [role="treeitem"][tabindex="0"]').focus();
    await page.keyboard.press('Home');
    let cutSeen = 0;
    for (let step = 0; step < 8; ++step) {
      const [caption, cut] = await page.evaluate(() => {
        const el = document.activeElement.querySelector('.caption');
        return [el.textContent, el.scrollWidth > el.clientWidth];
      });
      const tip = await page.locator('#tip').isVisible() ? await page.locator('#tip').textContent() : null;
      assert.equal(tip, cut ? caption : null, caption);
      if (cut) ++cutSeen;
      await page.keyboard.press('ArrowDown');
    }
    assert.ok(cutSeen >= 2, `cut captions met: ${cutSeen}`);
    await page.evaluate(() => { document.querySelector('#pane').style.width = ''; });
  });

  test('at 640 x 480 with 180 px of contents the tabs fit, and their names show on hover and focus', async () => {
    const { page } = session;
    await resizeWindow(page, 640, 480);
    await page.evaluate(() => { document.querySelector('#pane').style.width = '180px'; });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const tabs = await page.locator('#pane-tabs .tab:not([hidden])').evaluateAll((all) => all.map((tab) => {
      const label = tab.querySelector('.tab-label');
      const icon = tab.querySelector('.tab-icon');
      const labelShown = label.getClientRects().length && label.getBoundingClientRect().width > 2;
      return { name: label.textContent, cut: labelShown && label.scrollWidth > label.clientWidth + 1,
        iconShown: getComputedStyle(icon).display !== 'none', labelShown: !!labelShown,
        inPane: tab.getBoundingClientRect().right <= document.querySelector('#pane').getBoundingClientRect().right + 0.5 };
    }));
    assert.ok(tabs.length >= 3);
    for (const tab of tabs) {
      assert.equal(tab.cut, false, `${tab.name} is cut`);
      assert.ok(tab.labelShown || tab.iconShown, `${tab.name} shows something`);
      assert.ok(tab.inPane, `${tab.name} lies in the pane`);
    }
    // Their accessible names are whole.
    const names = await page.locator('#pane-tabs .tab:not([hidden])').evaluateAll((all) => all.map((tab) => tab.textContent));
    assert.deepEqual(names, tabs.map((tab) => tab.name));
    await page.locator('#pane-tabs .tab.active').focus();
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('#tip', { state: 'visible' });
    assert.equal(await page.locator('#tip').textContent(), await page.evaluate(() => document.activeElement.textContent));
    const bookmarks = page.locator('#pane-tabs .tab[data-view="bookmarks"]');
    await bookmarks.hover();
    assert.equal(await page.locator('#tip').textContent(), await bookmarks.textContent());
    await resizeWindow(page, 1000, 700);
  });
});
