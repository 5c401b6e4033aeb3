// The reader ends on Exit, on SIGTERM and shortly after its last page closed,
// and leaves no process behind.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, launchBrowser, openReader, startReader, clickCommand } from './helpers.mjs';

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
