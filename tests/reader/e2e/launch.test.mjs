// How the reader opens its window: the browser is started on a page of the
// disk that only the user can read, so that the book's secret stands on no
// command line; the address it leads to opens the book once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bookPath, cleanup, launchBrowser, tempDir, clickCommand } from './helpers.mjs';

async function until(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`never: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const mode = (file) => statSync(file).mode & 0o777;

test('the browser is started on a private page that opens the book once', async () => {
  const dir = tempDir();
  const runtime = path.join(dir, 'runtime');
  const data = path.join(dir, 'data');
  const argsFile = path.join(dir, 'browser-arguments');
  // A stand-in for the browser that notes its command line and ends, as a
  // browser does that hands the window to one already running.
  const fakeBrowser = path.join(dir, 'browser.sh');
  writeFileSync(fakeBrowser, `#!/bin/sh\nprintf '%s\\n' "$@" > '${argsFile}'\n`);
  chmodSync(fakeBrowser, 0o755);
  mkdirSync(runtime, { mode: 0o700 });
  mkdirSync(data);

  const child = spawn(bookPath('fixture-book'), ['--port', '0'], {
    env: { ...process.env, DISPLAY: ':0', BOOKLOOM_BROWSER: fakeBrowser, XDG_RUNTIME_DIR: runtime, XDG_DATA_HOME: data },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const browser = await launchBrowser();
  try {
    const args = (await until(() => existsSync(argsFile) && readFileSync(argsFile, 'utf8'), `browser started; ${stderr}`)).split('\n');
    const app = args.find((a) => a.startsWith('--app='));
    assert.ok(app, args.join(' '));
    // No secret and no address of the server on the command line.
    assert.ok(!args.some((a) => a.includes('?t=') || a.includes('127.0.0.1')), args.join(' '));
    const launchFile = fileURLToPath(app.slice('--app='.length));
    assert.equal(path.dirname(path.dirname(launchFile)), runtime);
    assert.equal(mode(launchFile), 0o600);
    assert.equal(mode(path.dirname(launchFile)), 0o700);
    const entry = readFileSync(launchFile, 'utf8').match(/location\.replace\('([^']+)'\)/)[1];
    assert.match(entry, /^http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]{32}$/);

    // The page leads the browser into the book, and is gone once used.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(app.slice('--app='.length));
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(new URL(page.url()).search, '');
    await until(() => !existsSync(launchFile) && !existsSync(path.dirname(launchFile)), 'the page removed');
    const [cookie] = await context.cookies();
    assert.notEqual(cookie.value, new URL(entry).searchParams.get('t'));

    // The address is worth nothing to anybody else afterwards.
    const other = await browser.newContext();
    const stranger = await other.newPage();
    const answer = await stranger.goto(entry);
    assert.equal(answer.status(), 403);
    await other.close();

    // What the reader keeps is the user's alone.
    await clickCommand(page, 'bookmark');
    await page.click('#bookmark-add');
    await page.waitForSelector('#bookmark-list li');
    const readerData = path.join(data, 'bookloom-reader');
    const [bookFolder] = readdirSync(readerData).filter((name) => name !== 'search-index');
    await until(() => existsSync(path.join(readerData, bookFolder, 'state.json')), 'state saved');
    assert.equal(mode(readerData), 0o700);
    assert.equal(mode(path.join(readerData, bookFolder)), 0o700);
    assert.equal(mode(path.join(readerData, bookFolder, 'state.json')), 0o600);
    await context.close();
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    await exited;
    cleanup(dir);
  }
});
