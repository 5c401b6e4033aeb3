// The Windows eBook run under Wine, in a Wine prefix of its own made in a
// temporary folder (without the Mono and Gecko installers): it checks and
// lists itself, refuses a damaged copy, serves its pages and icon to a
// client on the Linux side, and still checks once it is signed.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { compileWindowsBook, FIXTURES, iconFile, startWine, stopWine, tempDir } from './helpers.mjs';

const WINE = process.env.BOOKLOOM_WINE || 'wine';

let dir;
let book;
let env;
before(() => {
  dir = tempDir();
  book = compileWindowsBook(dir);
  env = startWine(WINE, path.join(dir, 'prefix'));
});
after(() => {
  stopWine(env);
  rmSync(dir, { recursive: true, force: true });
});

// Runs the eBook under Wine: { code, out, err }.
function run(exe, args) {
  return new Promise((resolve) => {
    execFile(WINE, [exe, ...args], { env, timeout: 60000, encoding: 'utf8' }, (error, out, err) => {
      resolve({ code: error ? error.code : 0, out, err });
    });
  });
}

test('checks and lists itself', async () => {
  const check = await run(book.path, ['--check']);
  assert.equal(check.code, 0, check.err);
  assert.match(check.out, /book\.exe: \d+ members and \d+ settings members, all intact/);
  const list = await run(book.path, ['--list']);
  assert.equal(list.code, 0, list.err);
  for (const member of ['ebookInfo.dat', 'BookAbout\\about.htm', 'index.htm', 'chapter\\one.htm', 'chapter\\dot.gif'])
    assert.ok(list.out.split('\n').some((line) => line.endsWith(` ${member}`)), `${member} in:\n${list.out}`);
  assert.match(list.out, /^ebookInfo\.dat:$/m);
});

test('works under a name and in a folder beyond ASCII', async () => {
  const folder = path.join(dir, 'Bücher ΑΒΓ');
  mkdirSync(folder);
  const copy = path.join(folder, 'Weaver’s handbook ✓.exe');
  writeFileSync(copy, book.bytes);
  const check = await run(copy, ['--check']);
  assert.equal(check.code, 0, check.err);
  assert.ok(check.out.includes('Bücher ΑΒΓ\\Weaver’s handbook ✓.exe: '), check.out);
  // Extracting writes every page below the folder, under its own name.
  const target = path.join(folder, 'Auszug ü');
  const extract = await run(copy, ['--extract', target]);
  assert.equal(extract.code, 0, extract.err);
  for (const page of ['index.htm', path.join('chapter', 'one.htm'), path.join('chapter', 'dot.gif')])
    assert.ok(readFileSync(path.join(target, page)).equals(readFileSync(path.join(FIXTURES, 'shell', 'book', page))), page);
});

test('refuses a damaged copy', async () => {
  const damaged = Buffer.from(book.bytes);
  // A byte of the archive, well behind the runtime.
  damaged[damaged.length - 200] ^= 0x5a;
  const copy = path.join(dir, 'damaged.exe');
  writeFileSync(copy, damaged);
  const check = await run(copy, ['--check']);
  assert.equal(check.code, 1);
  assert.match(check.err, /Unable To Read Stream/);
});

test('serves its pages and its icon to a client on this side', async () => {
  const child = spawn(WINE, [book.path, '--no-browser', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  try {
    const address = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.split('\n')[0].trim());
      });
      exited.then((code) => reject(new Error(`the eBook ended (${code}) before its address: ${stderr}`)));
    });
    assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]+$/);
    const origin = new URL(address).origin;
    const entry = await fetch(address, { redirect: 'manual' });
    const cookie = (entry.headers.get('set-cookie') || '').split(';')[0];
    assert.ok(cookie.includes('='), `a session cookie: ${entry.status}`);
    const page = await fetch(`${origin}/book/index.htm`, { headers: { cookie } });
    assert.equal(page.status, 200);
    assert.ok(Buffer.from(await page.arrayBuffer()).equals(readFileSync(path.join(FIXTURES, 'shell', 'book', 'index.htm'))));
    const nested = await fetch(`${origin}/book/chapter/dot.gif`, { headers: { cookie } });
    assert.equal(nested.status, 200);
    assert.ok(Buffer.from(await nested.arrayBuffer()).equals(readFileSync(path.join(FIXTURES, 'shell', 'book', 'chapter', 'dot.gif'))));
    const icon = await fetch(`${origin}/favicon.ico`, { headers: { cookie } });
    assert.equal(icon.status, 200);
    assert.ok(Buffer.from(await icon.arrayBuffer()).equals(iconFile(book.image)), 'the project icon, read from the resources');
    assert.equal((await fetch(`${origin}/book/index.htm`)).status, 403, 'no cookie, no page');
    // The last page read is kept in the user's %APPDATA%.
    const post = (api, body) => fetch(`${origin}/api/${api}`, {
      method: 'POST', headers: { cookie, origin, 'content-type': 'application/json' }, body: JSON.stringify(body),
    });
    assert.equal((await post('state', { lastPage: 'chapter\\one.htm' })).status, 200);
    const roaming = path.join(env.WINEPREFIX, 'drive_c', 'users', os.userInfo().username, 'AppData', 'Roaming', 'bookloom-reader');
    const [bookFolder] = readdirSync(roaming);
    assert.match(readFileSync(path.join(roaming, bookFolder, 'state.json'), 'utf8'), /"lastPage": "chapter\\\\one\.htm"/);
    // The reader's Exit command ends it.
    const exit = await fetch(`${origin}/api/exit`, {
      method: 'POST', headers: { cookie, origin, 'content-type': 'application/json' }, body: '{}',
    });
    assert.equal(exit.status, 200, await exit.text());
    assert.equal(await exited, 0, stderr);
  } finally {
    child.kill();
  }
});

test('a signed copy still checks', async () => {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
    '-subj', '/CN=Throw-away test signer'], { stdio: 'ignore' });
  // A book whose length is no multiple of eight: its signature comes after
  // zeros that pad it to one.
  let padded;
  for (let k = 1; k <= 16 && !padded; k++) {
    const candidate = compileWindowsBook(path.join(dir, `padded-${k}`), ['--title', `Padded ${'x'.repeat(k)}`]);
    if (candidate.bytes.length % 8 !== 0) padded = candidate;
  }
  assert.ok(padded, 'a book of a length that needs padding');
  for (const [name, source] of [['plain', book], ['padded', padded]]) {
    const unsigned = path.join(dir, `${name}-unsigned.exe`);
    const signed = path.join(dir, `${name}.exe`);
    writeFileSync(unsigned, source.bytes);
    execFileSync('osslsigncode', ['sign', '-certs', cert, '-key', key, '-n', 'Fixture', '-in', unsigned, '-out', signed],
      { stdio: 'ignore' });
    const bytes = readFileSync(signed);
    assert.ok(bytes.length > source.bytes.length + 500, 'a certificate table was appended');
    const check = await run(signed, ['--check']);
    assert.equal(check.code, 0, `${name}: ${check.err}`);
    // A changed byte of the signed book is still found.
    bytes[bytes.length - (bytes.length - source.bytes.length) - 100] ^= 1;
    writeFileSync(signed, bytes);
    assert.equal((await run(signed, ['--check'])).code, 1, `${name}: a damaged signed copy`);
  }
});
