// Shared steps of the browser tests: start a test eBook with --no-browser,
// read its address, drive it with the Chromium found on PATH.
import { spawn, spawnSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let playwright;
try {
  playwright = require('playwright-core');
} catch {
  throw new Error('playwright-core is missing: run "npm ci" in tests/reader');
}

export const BOOKS = process.env.BOOKLOOM_TEST_BOOKS;
if (!BOOKS) throw new Error('BOOKLOOM_TEST_BOOKS is not set (ctest sets it)');

export function bookPath(name) {
  return path.join(BOOKS, name);
}

export function findChromium() {
  const names = ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable', 'microsoft-edge', 'brave-browser'];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch { /* next */ }
    }
  }
  throw new Error('no Chromium-family browser on PATH');
}

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'bookloom-reader-test-'));
}

// Compiles a small book with the tool from files ({ 'a/b.htm': text or
// bytes }) into a temporary folder; returns the eBook's path and the folder.
export function buildBook(files, args = []) {
  const cli = process.env.BOOKLOOM_CLI;
  if (!cli) throw new Error('BOOKLOOM_CLI is not set (ctest sets it)');
  const dir = tempDir();
  for (const [name, content] of Object.entries(files)) {
    const file = path.join(dir, 'pages', name);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, content);
  }
  const book = path.join(dir, 'book');
  const run = spawnSync(cli, ['build', path.join(dir, 'pages'), '-o', book, ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`bookloom build failed: ${run.stderr}`);
  return { book, dir };
}

// Starts a book; resolves when it has printed its address.
export function startReader(book, { dataHome, args = [], env = {} } = {}) {
  const home = dataHome || tempDir();
  const child = spawn(book, ['--no-browser', '--port', '0', ...args], {
    env: { ...process.env, XDG_DATA_HOME: home, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.split('\n');
      if (line.length > 1) resolve(line[0].trim());
    });
    exited.then(({ code }) => reject(new Error(`reader ended (${code}) before printing its address: ${stderr}`)));
  });
  return address.then((url) => ({
    url,
    origin: new URL(url).origin,
    port: Number(new URL(url).port),
    token: new URL(url).searchParams.get('t'),
    child,
    exited,
    dataHome: home,
    stderr: () => stderr,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
    },
  }));
}

export async function launchBrowser() {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return playwright.chromium.launch({ executablePath: findChromium(), args });
}

// Opens the reader's window and waits until its UI is ready. The first
// address opens a reader once; further windows of the same reader are given
// the session cookie the first one received, as the same browser would keep
// it.
export async function openReader(browser, reader, { viewport = { width: 1000, height: 700 } } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (reader.sessionCookies) {
    await context.addCookies(reader.sessionCookies);
    await page.goto(`${reader.origin}/`);
  } else {
    await page.goto(reader.url);
  }
  await page.waitForSelector('body[data-ready="true"]');
  reader.sessionCookies ??= await context.cookies(reader.origin);
  page.readerErrors = errors;
  return page;
}

// A reader of book with a browser and its window open: what a suite's
// before hook makes and its after hook ends.
export async function openSession(book) {
  const reader = await startReader(book);
  const browser = await launchBrowser();
  const page = await openReader(browser, reader);
  return { reader, browser, page };
}

export async function closeSession({ reader, browser } = {}) {
  await browser?.close();
  await reader?.stop();
}

// The member name of the page on show in #page.
export async function pageOnShow(page) {
  return page.evaluate(() => {
    try {
      return decodeURIComponent(document.querySelector('#page').contentWindow.location.pathname);
    } catch {
      return '';
    }
  });
}

export async function waitForPage(page, pathname) {
  await page.waitForFunction((expected) => {
    try {
      const frame = document.querySelector('#page');
      const loc = frame.contentWindow.location;
      return decodeURIComponent(loc.pathname) === expected && frame.contentDocument.readyState === 'complete';
    } catch {
      return false;
    }
  }, pathname);
}

export function frame(page) {
  return page.frameLocator('#page');
}

export function cleanup(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// Runs a toolbar command as a reader does: its button, or the item of the
// "more" menu when the button did not fit on the toolbar's row.
export async function clickCommand(page, id) {
  const button = page.locator(`#commands [data-command="${id}"]`);
  if (await button.isVisible()) return button.click();
  await page.click('#more');
  return page.click(`#more-menu [data-menu-command="${id}"]`);
}

// Waits until the reader's saved state (GET /api/state) satisfies check.
export async function waitForState(page, check, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const state = await page.evaluate(async () => (await fetch('/api/state')).json());
    if (check(state)) return state;
    if (Date.now() > end) throw new Error(`the saved state never came: ${JSON.stringify(state)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Resizes the window and waits until the reader has laid itself out again
// (its resize observers run before the next frame is painted).
export async function resizeWindow(page, width, height) {
  await page.setViewportSize({ width, height });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}
