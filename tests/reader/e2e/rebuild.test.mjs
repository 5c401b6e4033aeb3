// A book rebuilt while it is read (bookloom serve): the open page reloads
// where it was, a rebuild that fails is shown above the page while the last
// good book stays, and the mended book takes the message away.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { cleanup, frame, launchBrowser, openReader, tempDir, waitForPage } from './helpers.mjs';

const CLI = process.env.BOOKLOOM_CLI;

function page(text) {
  const paragraphs = Array.from({ length: 80 }, (_, i) => `<p id="p${i}">Paragraph ${i} of the long page.</p>`);
  return `<html><head><title>Long</title></head><body><h1>${text}</h1>${paragraphs.join('\n')}</body></html>`;
}

// Replaces a file at once, as editors save.
function save(file, text) {
  writeFileSync(`${file}.new`, text);
  renameSync(`${file}.new`, file);
}

let browser;
let dir;
before(async () => {
  browser = await launchBrowser();
  dir = tempDir();
});
after(async () => {
  await browser?.close();
  cleanup(dir);
});

test('serve reloads the open page at its place and shows a failed rebuild', { skip: !CLI && 'BOOKLOOM_CLI is not set' },
  async () => {
    const folder = path.join(dir, 'book');
    const home = path.join(dir, 'home');
    mkdirSync(folder);
    mkdirSync(home);
    writeFileSync(path.join(folder, 'index.htm'), page('First version'));
    writeFileSync(path.join(folder, 'other.htm'), '<title>Other</title><p>other</p>');

    const child = spawn(CLI, ['serve', folder, '--no-browser', '--port', '0'], {
      env: { ...process.env, XDG_DATA_HOME: home },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    const url = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.split('\n')[0].trim());
      });
      exited.then(() => reject(new Error(`serve ended early: ${stderr}`)));
    });
    try {
      const reader = { url, origin: new URL(url).origin };
      const view = await openReader(browser, reader);
      await waitForPage(view, '/book/index.htm');
      await view.evaluate(() => document.querySelector('#page').contentWindow.scrollTo(0, 900));

      save(path.join(folder, 'index.htm'), page('Second version'));
      await frame(view).locator('h1', { hasText: 'Second version' }).waitFor({ timeout: 15000 });
      await waitForPage(view, '/book/index.htm');
      await view.waitForFunction(() => document.querySelector('#page').contentWindow.scrollY > 800);
      assert.equal(await view.locator('#splash').isVisible(), false);

      // No page left: the build fails, the page and the last book stay.
      rmSync(path.join(folder, 'index.htm'));
      rmSync(path.join(folder, 'other.htm'));
      await view.locator('#build-error').waitFor({ state: 'visible', timeout: 15000 });
      assert.match(await view.locator('#build-error pre').textContent(), /No pages to build/);
      assert.equal(await frame(view).locator('h1').textContent(), 'Second version');

      writeFileSync(path.join(folder, 'index.htm'), page('Third version'));
      await frame(view).locator('h1', { hasText: 'Third version' }).waitFor({ timeout: 15000 });
      assert.equal(await view.locator('#build-error').isVisible(), false);
      assert.deepEqual(view.readerErrors, []);
      await view.context().close();
    } finally {
      child.kill('SIGTERM');
      assert.deepEqual(await exited, { code: 0, signal: null }, stderr);
    }
  });
