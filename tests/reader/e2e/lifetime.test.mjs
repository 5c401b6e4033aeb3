// The reader ends on Exit, on SIGTERM and shortly after its last page closed,
// and leaves no process behind.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { bookPath, cleanup, launchBrowser, openReader, startReader, clickCommand, tempDir } from './helpers.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

function within(promise, ms) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(null), ms))]);
}

test('Exit ends the reader', async () => {
  const reader = await startReader(bookPath('fixture-plain'));
  const page = await openReader(browser, reader);
  await clickCommand(page, 'exit');
  await page.waitForSelector('#closed', { state: 'visible' });
  const ended = await within(reader.exited, 5000);
  assert.deepEqual(ended, { code: 0, signal: null });
  await page.context().close();
});

test('SIGTERM ends the reader at once', async () => {
  const reader = await startReader(bookPath('fixture-plain'));
  reader.child.kill('SIGTERM');
  assert.deepEqual(await within(reader.exited, 5000), { code: 0, signal: null });
});

test('closing the last page ends the reader after its idle time; a reload does not', async () => {
  const reader = await startReader(bookPath('fixture-plain'), { args: ['--idle-exit', '2'] });
  const page = await openReader(browser, reader);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await within(reader.exited, 3000), null, 'still serving after a reload');
  await page.context().close();
  assert.deepEqual(await within(reader.exited, 6000), { code: 0, signal: null });
});

test('with a window of its own browser, the reader lives as long as that browser, whatever its pages do', async () => {
  // A stand-in for the app-mode browser: it notes its address and lives
  // until told to end.
  const dir = tempDir();
  const browserScript = path.join(dir, 'browser');
  const told = path.join(dir, 'address');
  const end = path.join(dir, 'end');
  writeFileSync(browserScript, `#!/bin/sh\nprintf '%s' "$1" > '${told}'\nwhile [ ! -e '${end}' ]; do sleep 0.1; done\n`);
  chmodSync(browserScript, 0o755);
  const started = Date.now();
  const child = spawn(bookPath('fixture-plain'), ['--port', '0', '--idle-exit', '1'], {
    env: { ...process.env, XDG_DATA_HOME: dir, DISPLAY: process.env.DISPLAY || ':99', BOOKLOOM_BROWSER: browserScript },
    stdio: 'ignore',
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  try {
    while (!existsSync(told) || !readFileSync(told, 'utf8')) await new Promise((resolve) => setTimeout(resolve, 50));
    const url = readFileSync(told, 'utf8').replace(/^--app=/, '');
    // Its page goes (as when a page replaced the reader): the window is still there.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    await context.close();
    assert.equal(await within(exited, 2500), null, 'still serving while its browser runs');
    // The browser ends, past the time in which it would have handed over its window.
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, 4000 - (Date.now() - started))));
    writeFileSync(end, '');
    assert.deepEqual(await within(exited, 6000), { code: 0, signal: null });
  } finally {
    writeFileSync(end, '');
    if (child.exitCode === null) child.kill('SIGTERM');
    await exited;
    cleanup(dir);
  }
});
