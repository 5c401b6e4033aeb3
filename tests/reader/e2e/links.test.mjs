// The links of real books: aimed at the top, the parent or a new window, sent
// by forms and scripts, to the web and to mail, to pictures with odd
// addresses, to pages in another Unicode form and to pages that are not
// there. The reader's window stays the reader's, with the page inside.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, chmodSync, existsSync } from 'node:fs';
import path from 'node:path';
import { buildBook, cleanup, frame, launchBrowser, openReader, pageOnShow, startReader, tempDir, waitForPage } from './helpers.mjs';

// A 2 x 2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==', 'base64');

const index = `<!doctype html><html><head><meta charset="utf-8"><title>Start</title></head><body>
<p><a id="top" href="chapter.htm" target="_top">top</a> <a id="parent" href="chapter.htm" target="_parent">parent</a>
<a id="blank" href="chapter.htm" target="_blank">blank</a> <a id="nowhere" href="chapter.htm" target="elsewhere">named</a>
<a id="web" href="https://example.com/docs?a=1">web</a> <a id="web-top" href="https://example.com/top" target="_top">web top</a>
<a id="mail" href="mailto:someone@example.com">mail</a> <a id="lost" href="sub/gone%20page.htm">lost</a>
<a id="nfd" href="cafe\u0301.htm">decomposed</a></p>
<form id="form" action="chapter.htm" target="_top"><input name="q" value="warp"><button id="send">Go</button></form>
<button id="script-top" onclick="top.location.href='chapter.htm'">script top</button>
<button id="script-parent" onclick="parent.location = 'chapter.htm'">script parent</button>
<button id="script-web" onclick="top.location = 'https://example.com/script'">script web</button>
<img id="pic" src="images//./pic.png" alt="">
<iframe name="inner" src="inner.htm" title="inner"></iframe>
</body></html>`;

const files = {
  'index.htm': index,
  'chapter.htm': '<!doctype html><html><head><title>The  Chapter</title></head><body><h1>Chapter</h1></body></html>',
  'café.htm': '<!doctype html><title>Composed</title><h1>Composed name</h1>',
  'inner.htm': '<!doctype html><title>Inner</title><a id="inner-top" href="chapter.htm" target="_top">out of the frame</a>',
  'images/pic.png': PNG,
};

describe('links of the book\'s pages', () => {
  let built;
  let reader;
  let browser;
  let page;
  let opened;

  before(async () => {
    built = buildBook(files, ['--title', 'Links Book', '--show-contents']);
    // The system's opener, replaced by one that notes what it was given.
    const bin = tempDir();
    opened = path.join(bin, 'opened.txt');
    writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${opened}'\n`);
    chmodSync(path.join(bin, 'xdg-open'), 0o755);
    reader = await startReader(built.book, { env: { PATH: `${bin}${path.delimiter}${process.env.PATH}` } });
    browser = await launchBrowser();
    page = await openReader(browser, reader);
    await waitForPage(page, '/book/index.htm');
  });

  after(async () => {
    await browser?.close();
    await reader?.stop();
    if (built) cleanup(built.dir);
  });

  const start = async () => {
    await page.locator('#contents [data-link="index.htm"]').click();
    await waitForPage(page, '/book/index.htm');
  };
  // The reader's own window is still on show, around the page.
  const stillReader = async () => {
    assert.equal(new URL(page.url()).pathname, '/');
    assert.equal(await page.locator('body[data-ready="true"] #contents').count(), 1);
  };
  const openedSoFar = () => (existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n') : []);

  test('links, forms and scripts aimed at the top, the parent or a new window open the page inside', async () => {
    const pagesBefore = page.context().pages().length;
    for (const [how, act] of [
      ['_top link', () => frame(page).locator('#top').click()],
      ['_parent link', () => frame(page).locator('#parent').click()],
      ['_blank link', () => frame(page).locator('#blank').click()],
      ['link to a window that is not there', () => frame(page).locator('#nowhere').click()],
      ['_top link of a frame in the page', () => frame(page).frameLocator('iframe').locator('#inner-top').click()],
      ['script setting top.location', () => frame(page).locator('#script-top').click()],
      ['script setting parent.location', () => frame(page).locator('#script-parent').click()],
    ]) {
      await start();
      await act();
      await waitForPage(page, '/book/chapter.htm');
      await stillReader();
      assert.equal(page.context().pages().length, pagesBefore, how);
    }
    await start();
    await frame(page).locator('#send').click();
    await page.waitForFunction(() => document.querySelector('#page').contentWindow.location.search === '?q=warp');
    assert.equal(await pageOnShow(page), '/book/chapter.htm');
    await stillReader();
    // Back returns to the page the link was on.
    await page.click('[data-command="back"]');
    await waitForPage(page, '/book/index.htm');
  });

  test('the window\'s title follows the page', async () => {
    await start();
    assert.equal(await page.title(), 'Start - Links Book');
    await frame(page).locator('#top').click();
    await waitForPage(page, '/book/chapter.htm');
    assert.equal(await page.title(), 'The Chapter - Links Book');
  });

  test('web and mail addresses go to the system on a click, never into the frame', async () => {
    await start();
    // The reader opens one address at a time, a moment apart.
    await frame(page).locator('#web').click();
    await page.waitForTimeout(800);
    await frame(page).locator('#web-top').click();
    await page.waitForTimeout(800);
    await frame(page).locator('#mail').click();
    await page.waitForFunction(() => /Opening in your browser/.test(document.querySelector('#message').textContent));
    // A script of the page sending the window to the web opens nothing.
    await page.waitForTimeout(800);
    await frame(page).locator('#script-web').click();
    await page.waitForFunction(() => /A page tried to open example\.com/.test(document.querySelector('#message').textContent));
    assert.equal(await pageOnShow(page), '/book/index.htm');
    await stillReader();
    const end = Date.now() + 3000;
    while (openedSoFar().length < 3 && Date.now() < end) await page.waitForTimeout(100);
    assert.deepEqual(openedSoFar(), ['https://example.com/docs?a=1', 'https://example.com/top', 'mailto:someone@example.com']);
  });

  test('pictures with empty segments and names in another Unicode form are found', async () => {
    await start();
    assert.equal(await frame(page).locator('#pic').evaluate((img) => img.naturalWidth), 2);
    await frame(page).locator('#nfd').click();
    await page.waitForFunction(() => document.querySelector('#page').contentDocument?.querySelector('h1')?.textContent === 'Composed name');
  });

  test('a page that is not in the book says so in the reader\'s look, with the address and a way back', async () => {
    await start();
    await frame(page).locator('#lost').click();
    await page.waitForFunction(() => !!document.querySelector('#page').contentDocument?.querySelector('meta[name="bookloom-missing"]'));
    assert.equal(await frame(page).locator('h1').textContent(), 'Page not found');
    assert.equal(await frame(page).locator('#bookloom-address').textContent(), 'sub/gone page.htm');
    const [frameBack, paneBack] = await page.evaluate(() => [
      getComputedStyle(document.querySelector('#page').contentDocument.documentElement).backgroundColor,
      getComputedStyle(document.querySelector('#pane')).backgroundColor]);
    assert.equal(frameBack, paneBack);
    assert.equal(await page.title(), 'Page not found - Links Book');
    await frame(page).locator('#bookloom-back').click();
    await waitForPage(page, '/book/index.htm');
  });

  test('a page of the book opened in a window of its own comes with the reader around it', async () => {
    const other = await page.context().newPage();
    await other.goto(`${reader.origin}/book/chapter.htm?x=1`);
    await other.waitForSelector('body[data-ready="true"]');
    assert.equal(new URL(other.url()).pathname, '/');
    await waitForPage(other, '/book/chapter.htm');
    await other.close();
  });
});
