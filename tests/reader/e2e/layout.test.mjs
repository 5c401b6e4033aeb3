// The window at the sizes readers use: the toolbar keeps one row at the
// default 640 x 480 (what does not fit goes into a menu), a narrow window
// lays the contents over the page, and a skinned window shows one set of
// window controls.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, openSession, pageOnShow, waitForPage, clickCommand, resizeWindow } from './helpers.mjs';

describe('the window at the sizes readers use', () => {
  let session;
  before(async () => { session = await openSession(bookPath('fixture-book')); });
  after(() => closeSession(session));

  test('at 640 x 480 the toolbar keeps one row and the rest is in its menu', async () => {
    const { page } = session;
    await page.click('#splash');
    await resizeWindow(page, 640, 480);
    await page.waitForSelector('#more', { state: 'visible' });
    const rows = await page.locator('#commands .command:not(.overflowed):not([hidden])').evaluateAll((buttons) =>
      new Set(buttons.map((b) => Math.round(b.getBoundingClientRect().top))).size);
    assert.equal(rows, 1);
    const bar = await page.locator('#toolbar').evaluate((t) => [t.scrollWidth <= t.clientWidth, t.getBoundingClientRect().height]);
    assert.ok(bar[0], 'nothing runs past the toolbar');
    assert.ok(bar[1] < 60, `toolbar height ${bar[1]}`);
    // A command from the menu runs as its button would.
    const inMenu = await page.locator('#commands .command.overflowed').evaluateAll((b) => b.map((x) => x.dataset.command));
    assert.ok(inMenu.includes('exit') && !inMenu.includes('back'), inMenu.join());
    await page.click('#more');
    await page.click('#more-menu [data-menu-command="about"]');
    await page.waitForSelector('#about', { state: 'visible' });
    assert.ok(await page.locator('#more-menu').isHidden());
    await page.keyboard.press('Escape');
    await page.waitForSelector('#about', { state: 'hidden' });
    // Wider again, every command is back on the row.
    await resizeWindow(page, 1600, 700);
    await page.waitForSelector('#more', { state: 'hidden' });
    assert.equal(await page.locator('#commands .command.overflowed').count(), 0);
  });

  test('at 420 px the page keeps the width and the contents lie over it', async () => {
    const { page } = session;
    await resizeWindow(page, 420, 600);
    await page.waitForFunction(() => document.body.classList.contains('narrow'));
    const widths = () => page.evaluate(() => [document.querySelector('#page-area').getBoundingClientRect().width,
      document.querySelector('#app').getBoundingClientRect().width]);
    const [area, app] = await widths();
    assert.equal(area, app);
    assert.ok(await page.locator('#pane').isHidden());
    // The Contents command opens the pane over the page, which stays as it is.
    await clickCommand(page, 'contents');
    await page.waitForSelector('#pane', { state: 'visible' });
    assert.deepEqual(await widths(), [area, app]);
    const pane = await page.locator('#pane').boundingBox();
    assert.ok(pane.width < app, 'the pane leaves a strip of the page');
    // Choosing a page closes it.
    await page.locator('#contents [data-link="intro.htm"]').click();
    await waitForPage(page, '/book/intro.htm');
    await page.waitForSelector('#pane', { state: 'hidden' });
    await clickCommand(page, 'contents');
    await page.waitForSelector('#pane', { state: 'visible' });
    await page.keyboard.press('Escape');
    await page.waitForSelector('#pane', { state: 'hidden' });
    assert.equal(await pageOnShow(page), '/book/intro.htm');
    // Wide again, the pane is back beside the page.
    await resizeWindow(page, 1000, 700);
    await page.waitForSelector('#pane', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.body.classList.contains('narrow')), false);
  });

  test('a skinned window leaves the window controls to the window manager', async () => {
    const { page } = session;
    await page.waitForSelector('body[data-skin="drawn"]');
    // No caption button is drawn or clickable, the minimise button least of all.
    const drawn = await page.evaluate(() => ({
      buttons: Number(document.querySelector('#skin').dataset.buttons),
      shown: [...document.querySelectorAll('.skin-button')].filter((b) => !b.hidden).map((b) => b.dataset.skinButton),
    }));
    assert.deepEqual(drawn, { buttons: 0, shown: [] });
    // One title bar: the skin's caption bar is out of sight but for its
    // lower edge, and its borders still frame the window.
    const top = await page.locator('#app').evaluate((app) => app.getBoundingClientRect().top);
    const captionHeight = await page.evaluate(async () => (await (await fetch('/api/book')).json()).skin.captionHeight);
    assert.ok(top > 0 && top < captionHeight / 2, `the panel begins at ${top}`);
    assert.ok(Number(await page.locator('#skin').getAttribute('data-pieces')) > 20);
  });
});
