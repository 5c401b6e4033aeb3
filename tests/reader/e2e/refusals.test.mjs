// What the reader refuses, sent as raw HTTP so that nothing in between
// normalises the requests.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import net from 'node:net';
import { bookPath, startReader } from './helpers.mjs';

// Sends request text and resolves with the status and headers of the first
// response; the connection is closed afterwards.
function raw(port, text, { waitMs = 3000 } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let data = '';
    const timer = setTimeout(() => { socket.destroy(); reject(new Error(`no answer to ${text.split('\r\n')[0]}`)); }, waitMs);
    socket.on('data', (chunk) => {
      data += chunk.toString('latin1');
      const end = data.indexOf('\r\n\r\n');
      if (end < 0) return;
      clearTimeout(timer);
      const [statusLine, ...fields] = data.slice(0, end).split('\r\n');
      const headers = Object.fromEntries(fields.map((f) => [f.slice(0, f.indexOf(':')).toLowerCase(), f.slice(f.indexOf(':') + 1).trim()]));
      socket.destroy();
      resolve({ status: Number(statusLine.split(' ')[1]), headers, body: data.slice(end + 4) });
    });
    socket.on('error', reject);
    socket.write(text);
  });
}

describe('refusals', () => {
  let reader;
  let cookie;
  let host;

  before(async () => {
    reader = await startReader(bookPath('fixture-book'));
    host = `127.0.0.1:${reader.port}`;
    const entry = await raw(reader.port, `GET /?t=${reader.token} HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
    assert.equal(entry.status, 200);
    assert.match(entry.headers['set-cookie'], /; Path=\/; HttpOnly; SameSite=Strict$/);
    cookie = entry.headers['set-cookie'].split(';')[0];
  });

  after(async () => {
    await reader?.stop();
  });

  const get = (path, extra = '') => raw(reader.port, `GET ${path} HTTP/1.1\r\nHost: ${host}\r\nCookie: ${cookie}\r\n${extra}\r\n`);

  test('the entry address traded its token once for a strict, script-proof cookie of another value', async () => {
    assert.match(cookie, new RegExp(`^bookloom_${reader.port}=[0-9a-f]{32}$`));
    assert.notEqual(cookie.split('=')[1], reader.token);
    assert.equal((await get('/')).status, 200);
    assert.equal((await get('/book/intro.htm')).status, 200);
    // A second use of the address gives nothing, on any Host name.
    for (const name of [host, `localhost:${reader.port}`]) {
      const again = await raw(reader.port, `GET /?t=${reader.token} HTTP/1.1\r\nHost: ${name}\r\n\r\n`);
      assert.equal(again.status, 403, name);
      assert.equal(again.headers['set-cookie'], undefined);
    }
    // With the cookie, the old address leads to the book.
    const known = await get(`/?t=${reader.token}`);
    assert.equal(known.status, 303);
    assert.equal(known.headers.location, '/');
  });

  test('a foreign Host is refused, also with the right cookie', async () => {
    for (const name of ['example.com', `evil.example:${reader.port}`, `127.0.0.1:${reader.port + 1}`, '127.0.0.1']) {
      const reply = await raw(reader.port, `GET /book/intro.htm HTTP/1.1\r\nHost: ${name}\r\nCookie: ${cookie}\r\n\r\n`);
      assert.equal(reply.status, 403, name);
    }
    const none = await raw(reader.port, `GET /book/intro.htm HTTP/1.1\r\nCookie: ${cookie}\r\n\r\n`);
    assert.equal(none.status, 403);
    for (const name of [`localhost:${reader.port}`, `[::1]:${reader.port}`, `LOCALHOST:${reader.port}`]) {
      const reply = await raw(reader.port, `GET /book/intro.htm HTTP/1.1\r\nHost: ${name}\r\nCookie: ${cookie}\r\n\r\n`);
      assert.equal(reply.status, 200, name);
    }
  });

  test('a foreign Host is refused before its body is read', async () => {
    // The body never comes: the answer must not wait for it.
    const reply = await raw(reader.port,
      `POST /api/bookmarks HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 100000\r\nOrigin: http://evil.example\r\n\r\n`);
    assert.equal(reply.status, 403);
  });

  test('without the token or its cookie nothing is served', async () => {
    for (const path of ['/', '/book/intro.htm', '/api/book', '/ui/reader.js', '/favicon.ico']) {
      const reply = await raw(reader.port, `GET ${path} HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
      assert.equal(reply.status, 403, path);
    }
    const wrong = await raw(reader.port, `GET /?t=${'0'.repeat(32)} HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
    assert.equal(wrong.status, 403);
    const other = await raw(reader.port, `GET /book/intro.htm HTTP/1.1\r\nHost: ${host}\r\nCookie: bookloom_${reader.port}=${'0'.repeat(32)}\r\n\r\n`);
    assert.equal(other.status, 403);
  });

  test('paths that leave the book are refused; unknown members are not found', async () => {
    for (const path of ['/book/../ebookInfo.dat', '/book/%2e%2e/ebookInfo.dat', '/book/%2E%2e%2fetc', '/book/part1/..%2f..%2fintro.htm',
      '/book/part1%5cchapter1.htm', '/book/intro.htm%00.png', '/book/C:/Windows/win.ini', '/book/c%3a/x', '/book//etc/passwd',
      '/ui/../index.html', '/book/%zz']) {
      assert.equal((await get(path)).status, 400, path);
    }
    assert.equal((await get('/book/no-such-page.htm')).status, 404);
    assert.equal((await get('/book/part1')).status, 404);
    assert.equal((await get('/nowhere')).status, 404);
  });

  test('members are found without regard to letter case and carry their types', async () => {
    const page = await get('/book/PART1/Chapter1.HTM');
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal((await get('/book/lang/chinese.htm')).headers['content-type'], 'text/html; charset=gbk');
    assert.equal((await get('/book/notes.txt')).headers['content-type'], 'text/plain; charset=utf-8');
    assert.equal((await get('/book/css/book.css')).headers['content-type'], 'text/css');
    assert.equal((await get('/res/back.bmp')).headers['content-type'], 'image/bmp');
  });

  test('deflated members go out as they are stored to browsers that take deflate', async () => {
    const deflated = await get('/book/intro.htm', 'Accept-Encoding: gzip, deflate\r\n');
    assert.equal(deflated.headers['content-encoding'], 'deflate');
    const plain = await get('/book/intro.htm', 'Accept-Encoding: gzip\r\n');
    assert.equal(plain.headers['content-encoding'], undefined);
    const size = statSync(new URL('../fixtures/book/pages/intro.htm', import.meta.url)).size;
    assert.equal(Number(plain.headers['content-length']), size);
    const range = await get('/book/intro.htm', 'Accept-Encoding: deflate\r\nRange: bytes=0-14\r\n');
    assert.equal(range.status, 206);
    assert.equal(range.headers['content-range'], `bytes 0-14/${size}`);
    assert.equal(range.headers['content-encoding'], undefined);
    assert.equal((await get('/book/intro.htm', `Range: bytes=${size}-\r\n`)).status, 416);
  });

  test('only small POSTs of the reader’s own commands, from its own pages', async () => {
    const body = JSON.stringify({ op: 'add', page: 'intro.htm', title: 'x' });
    const post = (origin, path = '/api/bookmarks', length = body.length) => raw(reader.port,
      `POST ${path} HTTP/1.1\r\nHost: ${host}\r\nCookie: ${cookie}\r\n${origin ? `Origin: ${origin}\r\n` : ''}` +
      `Content-Type: application/json\r\nContent-Length: ${length}\r\n\r\n${length === body.length ? body : ''}`);
    assert.equal((await post(null)).status, 403);
    assert.equal((await post('http://evil.example')).status, 403);
    assert.equal((await post(`http://127.0.0.1:${reader.port + 1}`)).status, 403);
    assert.equal((await post(`http://127.0.0.1:${reader.port}`, '/api/bookmarks', 1 << 20)).status, 413);
    assert.equal((await post(`http://127.0.0.1:${reader.port}`, '/book/intro.htm')).status, 405);
    assert.equal((await post(`http://127.0.0.1:${reader.port}`)).status, 200);
    const put = await raw(reader.port, `PUT /api/state HTTP/1.1\r\nHost: ${host}\r\nCookie: ${cookie}\r\nContent-Length: 0\r\n\r\n`);
    assert.equal(put.status, 405);
  });
});
