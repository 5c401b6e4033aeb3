// The command-line tool for Windows (bookloom.exe) run under Wine, in a Wine
// prefix of its own, beside the Linux tool on the same inputs: a folder built
// into an eBook, a project made and compiled in a folder beyond ASCII, the
// eBook inspected and its members extracted. What the Windows tool compiles
// is byte for byte what the Linux tool gives with --target windows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { FIXTURES, iconFile, iconImage, startWine, stopWine, TOOL, tempDir } from './helpers.mjs';

const WINE = process.env.BOOKLOOM_WINE || 'wine';
const WINDOWS_TOOL = process.env.BOOKLOOM_WINDOWS_CLI;
const SAMPLE_BOOK = process.env.BOOKLOOM_SAMPLE_BOOK;
if (!WINDOWS_TOOL || !SAMPLE_BOOK) throw new Error('BOOKLOOM_WINDOWS_CLI and BOOKLOOM_SAMPLE_BOOK are not set (ctest sets them)');

let dir;
let env;
before(() => {
  dir = tempDir();
  // A tool folder both tools use: the shipped skins and an icon of our own
  // as the saved default.
  const tool = path.join(dir, 'tool');
  mkdirSync(tool);
  symlinkSync(path.join(path.dirname(TOOL), 'Themes'), path.join(tool, 'Themes'));
  writeFileSync(path.join(tool, 'Default.ico'), iconFile(iconImage()));
  env = startWine(WINE, path.join(dir, 'prefix'), { BOOKLOOM_TOOL_FOLDER: tool });
});
after(() => {
  stopWine(env);
  rmSync(dir, { recursive: true, force: true });
});

// Runs a tool: { code, out (bytes), err }.
function runTool(command, args, runEnv = env) {
  return new Promise((resolve) => {
    execFile(command, args, { env: runEnv, timeout: 120000, encoding: 'buffer', maxBuffer: 64 << 20 }, (error, out, err) => {
      resolve({ code: error ? error.code : 0, out, err: err.toString('utf8') });
    });
  });
}
const windows = (...args) => runTool(WINE, [WINDOWS_TOOL, ...args]);
const linux = (...args) => runTool(TOOL, args);

function assertSameBytes(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: length`);
  const first = actual.findIndex((byte, i) => byte !== expected[i]);
  assert.equal(first, -1, `${what}: first differing byte at ${first}`);
}

test('builds a folder into the eBook the Linux tool builds for Windows', async () => {
  const options = ['--about-dir', path.join(FIXTURES, 'shell', 'about'), '--skin', 'Ocean', '--title', 'Windows Fixture'];
  const made = await windows('build', path.join(FIXTURES, 'shell', 'book'), '-o', path.join(dir, 'windows-build'), ...options);
  assert.equal(made.code, 0, made.err);
  assert.match(made.out.toString(), /^Compiled .*windows-build\.exe: 3 pages, 1 other file, 1 about page/m);
  const reference = await linux('build', path.join(FIXTURES, 'shell', 'book'), '-o', path.join(dir, 'linux-build'),
    '--target', 'windows', ...options);
  assert.equal(reference.code, 0, reference.err);
  // Without an extension the book takes ".exe" on Windows.
  assertSameBytes(readFileSync(path.join(dir, 'windows-build.exe')), readFileSync(path.join(dir, 'linux-build.exe')),
    'the built eBook');
});

test('makes and compiles a project in a folder beyond ASCII, inspects and extracts it', async () => {
  const folder = path.join(dir, 'Bücher ΑΒΓ ✓');
  const source = path.join(folder, 'sample-book');
  cpSync(SAMPLE_BOOK, source, { recursive: true });
  const books = {};
  for (const [name, run, extra] of [['windows', windows, []], ['linux', linux, ['--target', 'windows']]]) {
    const project = path.join(folder, `${name}.ebj`);
    const made = await run('project', 'new', source, '-o', project);
    assert.equal(made.code, 0, `${name}: ${made.err}`);
    assert.match(made.out.toString(), /: 18 pages, 8 other files/, name);
    const compiled = await run('compile', project, '-o', path.join(folder, `${name}-book.exe`), ...extra);
    assert.equal(compiled.code, 0, `${name}: ${compiled.err}`);
    assert.match(compiled.out.toString(), /: 18 pages, 8 other files/, name);
    books[name] = path.join(folder, `${name}-book.exe`);
    // Without -o the book goes where the project says, and as a Windows
    // eBook takes ".exe".
    const named = await run('compile', project, ...extra);
    assert.equal(named.code, 0, `${name}: ${named.err}`);
    const own = path.join(folder, "The Weaver's Handbook.exe");
    assertSameBytes(readFileSync(own), readFileSync(books[name]), `${name}: the project's own output`);
    rmSync(own);
  }
  assertSameBytes(readFileSync(books.windows), readFileSync(books.linux), 'the compiled project');

  // inspect lists and checks the same members in both, and a damaged copy
  // is refused by both alike.
  const damaged = readFileSync(books.windows);
  damaged[damaged.length - 300] ^= 0x5a;
  writeFileSync(path.join(folder, 'damaged.exe'), damaged);
  for (const book of [books.windows, path.join(folder, 'damaged.exe')]) {
    const [onWindows, onLinux] = [await windows('inspect', book), await linux('inspect', book)];
    assert.equal(onWindows.code, onLinux.code, path.basename(book));
    assert.equal(onWindows.out.toString(), onLinux.out.toString(), path.basename(book));
  }
  const listing = (await windows('inspect', books.windows)).out.toString();
  assert.match(listing, / OK +appendix\\glossar-fachwörter\.htm$/m);
  assert.equal((await windows('inspect', path.join(folder, 'damaged.exe'))).code, 1);

  // extract writes a member's bytes to a file under a name beyond ASCII, and
  // to standard output unchanged (no line ends added).
  const member = path.join(folder, 'Glossar ü.htm');
  const toFile = await windows('extract', books.windows, 'appendix\\glossar-fachwörter.htm', '-o', member);
  assert.equal(toFile.code, 0, toFile.err);
  assertSameBytes(readFileSync(member), readFileSync(path.join(SAMPLE_BOOK, 'appendix', 'glossar-fachwörter.htm')),
    'the extracted page');
  for (const [name, file] of [['images\\loom.gif', ['images', 'loom.gif']], ['notes.txt', ['notes.txt']]]) {
    const toOut = await windows('extract', books.windows, name);
    assert.equal(toOut.code, 0, toOut.err);
    assertSameBytes(toOut.out, readFileSync(path.join(SAMPLE_BOOK, ...file)), name);
  }
});

test('finds the skins and language files beside itself', async () => {
  const own = { ...env };
  delete own.BOOKLOOM_TOOL_FOLDER;
  const run = (...args) => runTool(WINE, [WINDOWS_TOOL, ...args], own);
  const made = await run('build', SAMPLE_BOOK, '-o', path.join(dir, 'own-folder'), '--skin', 'Ocean', '--language', 'German');
  assert.equal(made.code, 0, made.err);
  const wrong = await run('build', SAMPLE_BOOK, '-o', path.join(dir, 'own-folder'), '--skin', 'Nowhere');
  assert.equal(wrong.code, 1);
  assert.match(wrong.err, /bookloom-windows\\Themes \(there are: none, .*Ocean/);
});

test('says what this build cannot do', async () => {
  const cases = [
    [['export', SAMPLE_BOOK, '-o', path.join(dir, 'x.epub')], 1, /export is not available in this build/],
    [['import', path.join(dir, 'x.epub'), '-o', path.join(dir, 'pages')], 1, /import is not available in this build/],
    [['serve', SAMPLE_BOOK, '--no-browser'], 1, /serve is not available in this build/],
    [['build', SAMPLE_BOOK, '-o', path.join(dir, 'linux-book'), '--target', 'linux'], 2,
      /--target linux is not available in this build/],
  ];
  for (const [args, code, message] of cases) {
    const result = await windows(...args);
    assert.equal(result.code, code, `${args[0]}: ${result.err}`);
    assert.match(result.err, message, args[0]);
  }
});
