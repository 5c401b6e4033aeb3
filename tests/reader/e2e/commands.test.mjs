// The reader window of the skinned fixture book: contents tree, start page,
// auto sync and every toolbar command.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, closeSession, frame, openSession, pageOnShow, waitForPage, clickCommand } from './helpers.mjs';

describe('reader window', () => {
  let reader;
  let browser;
  let page;

  before(async () => {
    ({ reader, browser, page } = await openSession(bookPath('fixture-book')));
    await waitForPage(page, '/book/intro.htm');
  });

  after(() => closeSession({ reader, browser }));

  test('opens the Default page first, with its title and the book title', async () => {
    assert.equal(await page.title(), 'Introduction - The Fixture Handbook');
    assert.equal(await pageOnShow(page), '/book/intro.htm');
    assert.equal(await frame(page).locator('h1').textContent(), 'Introduction');
  });

  test('shows every contents node with its picture', async () => {
    const links = await page.locator('#contents [data-link]').evaluateAll((rows) =>
      rows.map((row) => [row.querySelector('.caption').textContent, row.dataset.link]));
    assert.deepEqual(links, [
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
    ]);
    const pictures = await page.locator('#contents .node-image').evaluateAll((imgs) =>
      imgs.map((img) => img.complete && img.naturalWidth === 16));
    assert.ok(pictures.every(Boolean), 'every node picture loads at 16 x 16');
    assert.equal(await page.locator('#pane').evaluate((pane) => pane.getBoundingClientRect().width), 230);
  });

  test('swaps closed and open group pictures on expand and collapse', async () => {
    const group = page.locator('#contents [data-index="3"]'); // "Deeper things", picture 2
    const part = page.locator('#contents [data-index="1"]');  // "Part One", picture 0
    await part.locator('.expander').click();
    assert.match(await part.locator('.node-image').getAttribute('src'), /node1\.bmp$/);
    await group.locator('.expander').click();
    assert.match(await group.locator('.node-image').getAttribute('src'), /node3\.bmp$/);
    assert.ok(await page.locator('#contents [data-index="4"]').isVisible());
    await group.locator('.expander').click();
    assert.match(await group.locator('.node-image').getAttribute('src'), /node2\.bmp$/);
    assert.ok(!(await page.locator('#contents [data-index="4"]').isVisible()));
    // A page picture stays as it is.
    assert.match(await page.locator('#contents [data-index="2"] .node-image').getAttribute('src'), /node4\.bmp$/);
  });

  test('selects the node of a page reached through a link inside a page', async () => {
    await frame(page).locator('#to-chapter').click();
    await waitForPage(page, '/book/part1/chapter1.htm');
    await frame(page).locator('#to-deepest').click();
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    const deepest = page.locator('#contents [data-index="4"]');
    await page.waitForFunction(() => document.querySelector('#contents [data-index="4"]').classList.contains('selected'));
    assert.ok(await deepest.isVisible(), 'the ancestors of the synced node are expanded');
  });

  test('Back and Forward walk the pages read', async () => {
    await clickCommand(page, 'back');
    await waitForPage(page, '/book/part1/chapter1.htm');
    await clickCommand(page, 'back');
    await waitForPage(page, '/book/intro.htm');
    assert.ok(await page.locator('[data-command="back"]').isDisabled());
    await clickCommand(page, 'forward');
    await waitForPage(page, '/book/part1/chapter1.htm');
    await page.keyboard.press('Alt+ArrowRight');
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    await page.keyboard.press('Alt+ArrowLeft');
    await waitForPage(page, '/book/part1/chapter1.htm');
  });

  test('Up and Down go to the previous and next node with a page', async () => {
    await clickCommand(page, 'down');
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
    await clickCommand(page, 'down');
    await waitForPage(page, '/book/lang/chinese.htm');
    await clickCommand(page, 'up');
    await waitForPage(page, '/book/part1/deeper/deepest/page.htm');
  });

  test('Home opens the home page; a node without its page says so', async () => {
    await clickCommand(page, 'home');
    await waitForPage(page, '/book/index.htm');
    await page.click('#contents [data-index="10"]');
    await page.waitForFunction(() => !!document.querySelector('#page').contentDocument?.querySelector('meta[name="bookloom-missing"]'));
    assert.equal(await frame(page).locator('#bookloom-address').textContent(), 'missing.htm');
    await page.click('#contents [data-index="0"]');
    await waitForPage(page, '/book/intro.htm');
  });

  test('Font cycles the page text size and keeps it for the next page', async () => {
    const zoom = () => frame(page).locator('html').evaluate((html) => html.style.zoom);
    assert.equal(await zoom(), '100%');
    await clickCommand(page, 'font');
    assert.equal(await zoom(), '115%');
    await page.click('#contents [data-index="9"]');
    await waitForPage(page, '/book/index.htm');
    assert.equal(await zoom(), '115%');
    for (let i = 0; i < 4; ++i) await clickCommand(page, 'font');
    assert.equal(await zoom(), '100%');
  });

  test('Contents hides and shows the pane', async () => {
    await clickCommand(page, 'contents');
    assert.ok(!(await page.locator('#contents').isVisible()));
    await clickCommand(page, 'contents');
    assert.ok(await page.locator('#contents').isVisible());
  });

  test('Stop, Refresh, Scroll and Print act on the page on show', async () => {
    await page.click('#contents [data-index="0"]');
    await waitForPage(page, '/book/intro.htm');
    // Refresh loads the page again: a mark left in its document goes.
    await frame(page).locator('body').evaluate((body) => { body.dataset.before = 'refresh'; });
    await clickCommand(page, 'refresh');
    await page.waitForFunction(() => !document.querySelector('#page').contentDocument.body?.dataset.before &&
      document.querySelector('#page').contentDocument.readyState === 'complete');
    // Stop is wired to the frame's own stop.
    await page.evaluate(() => {
      const w = document.querySelector('#page').contentWindow;
      w.stop = () => { w.stopped = true; };
      w.print = () => { w.printed = true; };
    });
    await clickCommand(page, 'stop');
    await clickCommand(page, 'print');
    assert.deepEqual(await page.evaluate(() => {
      const w = document.querySelector('#page').contentWindow;
      return [w.stopped, w.printed];
    }), [true, true]);
    // Scroll moves the page down by itself until it is switched off.
    const top = () => frame(page).locator('html').evaluate(() => window.scrollY);
    await clickCommand(page, 'scroll');
    await page.waitForFunction(() => document.querySelector('#page').contentWindow.scrollY > 20);
    await clickCommand(page, 'scroll');
    const stopped = await top();
    await page.waitForTimeout(200);
    assert.equal(await top(), stopped);
  });

  test('Fullscreen puts the window in full screen and back', async () => {
    await clickCommand(page, 'fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await clickCommand(page, 'fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);
  });

  test('Search and BookMark open their views in the pane', async () => {
    await clickCommand(page, 'search');
    assert.ok(await page.locator('#search').isVisible());
    assert.ok(await page.locator('#search').evaluate((input) => input === document.activeElement));
    await clickCommand(page, 'bookmark');
    assert.ok(await page.locator('#bookmark-add').isVisible());
    // The tab takes its text from language.ini.
    assert.equal(await page.locator('.tab[data-view="bookmarks"]').textContent(), 'Saved places');
    await page.click('.tab[data-view="contents"]');
  });

  test('the toolbar shows the sixteen commands with pictures and labels, the logo and the status bar', async () => {
    const commands = await page.locator('[data-command]').evaluateAll((buttons) =>
      buttons.map((b) => [b.dataset.command, b.querySelector('.label').textContent, !b.hidden]));
    assert.deepEqual(commands.map((c) => c[0]), ['back', 'forward', 'up', 'down', 'stop', 'refresh', 'home', 'font',
      'contents', 'search', 'bookmark', 'fullscreen', 'scroll', 'print', 'about', 'exit']);
    assert.ok(commands.every((c) => c[2]));
    assert.equal(commands[10][1], 'Bookmark');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-command] img')]
      .every((img) => img.complete && img.naturalWidth === 24));
    assert.equal(await page.locator('#logo').getAttribute('href'), 'https://example.invalid/fixture');
    assert.deepEqual(await page.locator('#logo img').evaluate((img) => [img.width, img.height]), [100, 30]);
    assert.equal(await page.locator('#status1').textContent(), 'Fixture Press');
    assert.equal(await page.locator('#status2').textContent(), 'Copyright line of the fixture');
    assert.match(await page.locator('#toolbar').evaluate((t) => t.style.backgroundImage), /Toolbar\.bmp/);
  });

  test('serves its icon as the page icon', async () => {
    const icon = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch('/favicon.ico')).arrayBuffer());
      return [bytes.length, bytes[2], bytes[4], bytes[6], bytes[7]];
    });
    assert.deepEqual(icon, [22 + 2216, 1, 1, 32, 32]);
  });

  test('the page raised no script errors', () => {
    assert.deepEqual(page.readerErrors.map(String), []);
  });
});
