// The first search of a large book on its first opening (the index built
// from the pages) and on its second (the index read back from the user's
// data folder), each from the moment the first page is on show to the
// search's answer; also the time to the address and the size of the kept
// index. The two openings of each run share one data folder.
//
//   node bench/reader/search_cache_bench.mjs BOOKLOOM FOLDER [--runs N] [--query WORD]
//
// BOOKLOOM is the tool (build/bookloom/bookloom); FOLDER is compiled into the
// book (see home_page_bench.mjs for a folder of 36,000 pages).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import path from 'node:path';
import { now, startReader } from './start_reader.mjs';

const args = process.argv.slice(2);
let runs = 5;
let query = 'vector';
const positional = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = Math.max(1, Number(args[++i]));
  else if (args[i] === '--query') query = args[++i];
  else positional.push(args[i]);
}
if (positional.length !== 2) {
  console.error('usage: node bench/reader/search_cache_bench.mjs BOOKLOOM FOLDER [--runs N] [--query WORD]');
  process.exit(2);
}
const [tool, folder] = positional;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = mkdtempSync(path.join(tmpdir(), 'bookloom-cache-bench-'));

// One opening of book with data as the user's data folder: the times, in
// milliseconds, to the address and from "first page shown" to the answer.
async function openOnce(book, data, waitForCache = false) {
  const { child, url, address } = await startReader(book, data);
  const origin = new URL(url).origin;
  const entry = await fetch(url, { redirect: 'manual' });
  const cookie = entry.headers.get('set-cookie').split(';')[0];
  const headers = { cookie, origin };
  // What the interface says once its first page is loaded: the index may
  // be made now.
  await fetch(`${origin}/api/shown`, { method: 'POST', headers, body: '{}' });
  const asked = now();
  let answer;
  for (;;) {
    answer = await (await fetch(`${origin}/api/search?q=${encodeURIComponent(query)}`, { headers })).json();
    if (answer.ready) break;
  }
  const search = now() - asked;
  // The index is kept after it answered; the reader is ended once it is.
  const caches = path.join(data, 'bookloom-reader', 'search-index');
  while (waitForCache && !(existsSync(caches) && readdirSync(caches).some((name) => name.endsWith('.idx'))))
    await new Promise((resolve) => setTimeout(resolve, 20));
  child.kill('SIGTERM');
  await new Promise((resolve) => child.on('exit', resolve));
  return { address, search, total: answer.total };
}

try {
  console.log(`compiling ${folder}...`);
  const book = path.join(work, 'book');
  const result = spawnSync(tool, ['build', folder, '-o', book, '--show-contents'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error(`bookloom build ${folder} failed`);
  const first = [];
  const second = [];
  let kept = 0;
  for (let i = 0; i < runs; ++i) {
    const data = mkdtempSync(path.join(work, 'data-'));
    first.push(await openOnce(book, data, true));
    const caches = path.join(data, 'bookloom-reader', 'search-index');
    kept = readdirSync(caches).reduce((sum, name) => sum + statSync(path.join(caches, name)).size, 0);
    second.push(await openOnce(book, data));
    if (second.at(-1).total !== first.at(-1).total) throw new Error('the kept index answered differently');
    rmSync(data, { recursive: true, force: true });
  }
  const ms = (list, key) => `${median(list.map((r) => r[key])).toFixed(1).padStart(8)} ms`;
  console.log(`cores: ${availableParallelism()}; medians of ${runs}; book ${(statSync(book).size / 1e6).toFixed(0)} MB; ` +
    `kept index ${(kept / 1e6).toFixed(1)} MB; "${query}": ${first[0].total} pages`);
  console.log(`${''.padEnd(34)}${'first opening'.padStart(14)}${'second'.padStart(11)}`);
  console.log(`${'address printed'.padEnd(34)}${ms(first, 'address').padStart(14)}${ms(second, 'address')}`);
  console.log(`${'first search answered'.padEnd(34)}${ms(first, 'search').padStart(14)}${ms(second, 'search')}`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
