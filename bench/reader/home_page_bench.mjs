// From the reader's start to its home page loaded in the page frame, with
// the browser already running: a large book beside the sample book, the
// runs of the two taken in turn in one run of the bench. Also the time to
// the address printed, to the first contents rows, and to open the largest
// group on show of each book.
//
//   node bench/reader/home_page_bench.mjs BOOKLOOM FOLDER [--runs N]
//
// BOOKLOOM is the tool (build/bookloom/bookloom); FOLDER is compiled into the
// large book, the sample book (examples/sample-book) into the small one.
// A folder of 36,000 pages: a large reference copied eight times, e.g.
//   for i in 1 2 3 4 5 6 7 8; do cp -rL /usr/share/cppreference/doc/html big/copy$i; done
// Run it under `taskset -c 0,1` for a two-core machine. Playwright comes
// from tests/reader (npm ci there); the browser is the Chromium on PATH.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import path from 'node:path';
import { startReader } from './start_reader.mjs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'tests/reader/package.json'));
const playwright = require('playwright-core');

const args = process.argv.slice(2);
let runs = 7;
const positional = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = Math.max(1, Number(args[++i]));
  else positional.push(args[i]);
}
if (positional.length !== 2) {
  console.error('usage: node bench/reader/home_page_bench.mjs BOOKLOOM FOLDER [--runs N]');
  process.exit(2);
}
const [tool, folder] = positional;

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      try {
        statSync(candidate);
        return candidate;
      } catch { /* next */ }
    }
  }
  throw new Error('no Chromium on PATH');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = mkdtempSync(path.join(tmpdir(), 'bookloom-home-bench-'));
function compile(source, name) {
  const out = path.join(work, name);
  const result = spawnSync(tool, ['build', source, '-o', out, '--show-contents'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error(`bookloom build ${source} failed`);
  return out;
}

// One start of book: the times from its start, in milliseconds.
async function startOnce(browser, book) {
  const data = mkdtempSync(path.join(work, 'data-'));
  const { child, url, started, address } = await startReader(book, data);
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  // The moment the page frame first finishes loading a page of the book,
  // and the moment the first contents row appears, by the window's clock.
  await context.addInitScript(() => {
    if (window !== window.top) return;
    document.addEventListener('load', (event) => {
      const frame = event.target;
      if (window.benchHome || !frame || frame.id !== 'page') return;
      try {
        if (frame.contentWindow.location.pathname.startsWith('/book/')) window.benchHome = performance.timeOrigin + performance.now();
      } catch { /* not the book's */ }
    }, true);
    new MutationObserver((changes, observer) => {
      if (document.querySelector('#contents .row')) {
        window.benchContents = performance.timeOrigin + performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.benchHome && window.benchContents, null, { timeout: 60000 });
  const [home, contents] = await page.evaluate(() => [window.benchHome, window.benchContents]);
  // The largest group on show, opened: until its children are in the page.
  await page.waitForSelector('body[data-ready="true"]');
  const opened = await page.evaluate(async () => {
    const counts = new Map();
    for (const group of (await (await fetch('/api/contents')).json()).groups)
      for (const node of group.nodes) counts.set(node.index, node.children);
    let best = null;
    let bestCount = -1;
    for (const row of document.querySelectorAll('#contents li[aria-expanded="false"] > .row')) {
      const count = counts.get(Number(row.dataset.index)) || 0;
      if (count > bestCount) { best = row; bestCount = count; }
    }
    if (!best) return null;
    const li = best.parentElement;
    const start = performance.now();
    best.querySelector('.expander').click();
    while (!li.querySelector(':scope > ul > li')) await new Promise((resolve) => setTimeout(resolve, 1));
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    return { ms: performance.now() - start, children: li.querySelectorAll(':scope > ul > li').length };
  });
  await context.close();
  child.kill('SIGTERM');
  await new Promise((resolve) => child.on('exit', resolve));
  rmSync(data, { recursive: true, force: true });
  return { address, home: home - started, contents: contents - started, open: opened };
}

try {
  console.log(`compiling ${folder} and the sample book...`);
  const big = compile(folder, 'big-book');
  const small = compile(path.join(root, 'examples/sample-book'), 'sample-book');
  const browser = await playwright.chromium.launch({
    executablePath: findChromium(), args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  const results = { big: [], small: [] };
  await startOnce(browser, small); // warm the page cache and the browser
  await startOnce(browser, big);
  for (let i = 0; i < runs; ++i) {
    results.small.push(await startOnce(browser, small));
    results.big.push(await startOnce(browser, big));
  }
  await browser.close();
  const row = (name, list, key) => median(list.map((r) => r[key])).toFixed(1).padStart(8) + ' ms';
  console.log(`cores: ${availableParallelism()}; medians of ${runs}; big book ${(statSync(big).size / 1e6).toFixed(0)} MB`);
  console.log(`${''.padEnd(40)}${'sample book'.padStart(11)}${'big book'.padStart(11)}`);
  for (const [label, key] of [['address printed', 'address'], ['first contents rows', 'contents'], ['home page loaded in the frame', 'home']])
    console.log(`${label.padEnd(40)}${row(label, results.small, key)}${row(label, results.big, key)}`);
  const openTimes = (list) => list.filter((r) => r.open).map((r) => r.open.ms);
  const children = (list) => (list.find((r) => r.open) || { open: { children: 0 } }).open.children;
  console.log(`${'largest group on show opened'.padEnd(40)}${(median(openTimes(results.small)) || 0).toFixed(1).padStart(8)} ms` +
    `${(median(openTimes(results.big)) || 0).toFixed(1).padStart(8)} ms  (${children(results.small)} and ${children(results.big)} children)`);
  const ratio = median(results.big.map((r) => r.home)) / median(results.small.map((r) => r.home));
  const address = median(results.big.map((r) => r.address));
  console.log(`home page: big / sample ${ratio.toFixed(2)}x (target at most 1.5x: ${ratio <= 1.5 ? 'met' : 'NOT met'}); ` +
    `big book's address ${address.toFixed(1)} ms (target at most 30 ms: ${address <= 30 ? 'met' : 'NOT met'}); ` +
    `group opened ${Math.max(...openTimes(results.big)).toFixed(1)} ms at worst (target at most 50 ms)`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
