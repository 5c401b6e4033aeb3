// Shared steps of the Windows runtime's tests: a tool folder whose saved
// default icon is one of our own, and Windows eBooks compiled with it.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const TOOL = process.env.BOOKLOOM_TOOL;
export const FIXTURES = process.env.BOOKLOOM_FIXTURES;
if (!TOOL || !FIXTURES) throw new Error('BOOKLOOM_TOOL and BOOKLOOM_FIXTURES are not set (ctest sets them)');

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'bookloom-windows-test-'));
}

// A 32 x 32, 256-colour icon image (2,216 bytes) in a pattern no shipped
// icon has: header, palette, pixels bottom-up, an empty mask.
export function iconImage() {
  const image = Buffer.alloc(2216);
  image.writeUInt32LE(40, 0);
  image.writeInt32LE(32, 4);
  image.writeInt32LE(64, 8);
  image.writeUInt16LE(1, 12);
  image.writeUInt16LE(8, 14);
  image.writeUInt32LE(1024 + 128, 20);
  for (let i = 0; i < 256; i++) {
    image[40 + 4 * i] = (i * 3) & 0xff;
    image[41 + 4 * i] = 255 - i;
    image[42 + 4 * i] = (i * 7) & 0xff;
  }
  for (let i = 0; i < 1024; i++) image[1064 + i] = (i * 13 + (i >> 5)) & 0xff;
  return image;
}

export function iconFile(image) {
  const header = Buffer.alloc(22);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(1, 4);
  header[6] = 32;
  header[7] = 32;
  header.writeUInt16LE(1, 10);
  header.writeUInt16LE(8, 12);
  header.writeUInt32LE(image.length, 14);
  header.writeUInt32LE(22, 18);
  return Buffer.concat([header, image]);
}

// A tool folder with the shipped skins and our icon as the saved default,
// and a Windows eBook compiled from the shell fixture with it.
export function compileWindowsBook(dir, extra = []) {
  const tool = path.join(dir, 'tool');
  mkdirSync(tool, { recursive: true });
  symlinkSync(path.join(path.dirname(TOOL), 'Themes'), path.join(tool, 'Themes'));
  const image = iconImage();
  writeFileSync(path.join(tool, 'Default.ico'), iconFile(image));
  const out = path.join(dir, 'book');
  execFileSync(TOOL, ['build', path.join(FIXTURES, 'shell', 'book'), '-o', out, '--target', 'windows',
    '--about-dir', path.join(FIXTURES, 'shell', 'about'), '--skin', 'Ocean', '--title', 'Windows Fixture', ...extra],
  { env: { ...process.env, BOOKLOOM_TOOL_FOLDER: tool }, stdio: ['ignore', 'pipe', 'pipe'] });
  // An eBook for Windows takes ".exe" when its name has no extension.
  return { path: `${out}.exe`, bytes: readFileSync(`${out}.exe`), image };
}

// A Wine prefix of its own at prefix (without the Mono and Gecko
// installers), made now: the environment to run Wine in, with extra added.
export function startWine(wine, prefix, extra = {}) {
  const env = {
    ...process.env,
    ...extra,
    WINEPREFIX: prefix,
    WINEDLLOVERRIDES: 'mscoree,mshtml=',
    WINEDEBUG: '-all',
    DISPLAY: '',
  };
  execFileSync(wine, ['wineboot', '--init'], { env, stdio: 'ignore', timeout: 120000 });
  return env;
}

// Ends what still runs in the Wine prefix of env.
export function stopWine(env) {
  try {
    execFileSync('wineserver', ['-k'], { env, stdio: 'ignore' });
  } catch { /* already gone */ }
}
