// The sample book exported as a web book (bookloom export --format web),
// served by a plain static server from a sub-path, and opened from the disk.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { cleanup, launchBrowser, tempDir, waitForPage } from './helpers.mjs';

const sample = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../examples/sample-book');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// python3 -m http.server over root; resolves once it answers.
async function serve(root) {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', root],
    { stdio: 'ignore' });
  const origin = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(`${origin}/`)).ok) return { server, origin };
    } catch { /* not yet */ }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  server.kill();
  throw new Error('the static server did not start');
}

describe('the sample book as a web book', () => {
  let dir, site, server, origin, browser;
  before(async () => {
    dir = tempDir();
    site = path.join(dir, 'site');
    mkdirSync(path.join(site, 'sub'), { recursive: true });
    const run = spawnSync(process.env.BOOKLOOM_CLI,
      ['export', sample, '--format', 'web', '-o', path.join(site, 'sub', 'dir'), '--title', "The Weaver's Handbook"],
      { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    ({ server, origin } = await serve(site));
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    server?.kill();
    cleanup(dir);
  });

  test('served from a sub-path: contents, a search that opens its page, a bookmark kept after a reload', async () => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${origin}/sub/dir/`);
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.title(), "The Weaver's Handbook");
    await waitForPage(page, '/sub/dir/book/index.htm');
    const links = await page.locator('#contents [data-link]').evaluateAll((nodes) => nodes.map((n) => n.dataset.link));
    assert.ok(links.includes('index.htm') && links.length >= 5, links.join(', '));

    await page.click('[data-command="search"]');
    await page.fill('#search', 'kasuri');
    await page.press('#search', 'Enter');
    await page.waitForSelector('#search-results a');
    const found = await page.locator('#search-results a').evaluateAll((items) => items.map((a) => a.dataset.page));
    assert.equal(found[0], 'appendix\\kasuri.htm');
    await page.click('#search-results a');
    await waitForPage(page, '/sub/dir/book/appendix/kasuri.htm');
    await page.waitForFunction(() => document.querySelector('#page').contentDocument.querySelector('mark.bookloom-mark'));

    await page.click('#pane-tabs [data-view="bookmarks"]');
    await page.click('#bookmark-add');
    await page.waitForSelector('#bookmark-list .bookmark[data-page="appendix\\\\kasuri.htm"]');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await page.click('[data-command="search"]');
    await page.click('#pane-tabs [data-view="bookmarks"]');
    await page.waitForSelector('#bookmark-list .bookmark[data-page="appendix\\\\kasuri.htm"]');
    // The last page is offered again after the reload.
    assert.match(await page.locator('#resume-link').getAttribute('href'), /\/sub\/dir\/book\/appendix\/kasuri\.htm$/);
    assert.deepEqual(errors.map(String), []);
    await context.close();
  });

  test('opened from the disk: the contents and the pages, and a note that search needs a server', async () => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(site, 'sub', 'dir', 'index.html')).href);
    await page.waitForSelector('#file-note');
    assert.match(await page.locator('#file-note').textContent(), /Search needs the book served by a web server/);
    const links = await page.locator('#contents a[data-link]').evaluateAll((nodes) => nodes.map((n) => n.dataset.link));
    assert.ok(links.includes('appendix\\kasuri.htm'), links.join(', '));
    // Each file is an origin of its own: the frame's address is read from outside it.
    const shown = async (end) => {
      for (let i = 0; i < 100; ++i) {
        if (page.frame({ name: 'page' })?.url().endsWith(end)) return;
        await page.waitForTimeout(100);
      }
      assert.fail(`the frame shows ${page.frame({ name: 'page' })?.url()}, not ${end}`);
    };
    await shown('/book/index.htm');
    await page.click('#contents a[data-link="appendix\\\\kasuri.htm"]');
    await shown('/book/appendix/kasuri.htm');
    await context.close();
  });
});
