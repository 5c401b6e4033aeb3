// The Windows eBook as a file, without running it: a 32-bit program of the
// graphical subsystem that imports only DLLs Windows ships, whose program
// icon is the project's icon, found through its resources.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { compileWindowsBook, tempDir } from './helpers.mjs';
import { readPe, RT_GROUP_ICON, RT_ICON } from './pe.mjs';

let dir;
let book;
before(() => {
  dir = tempDir();
  book = compileWindowsBook(dir);
});
after(() => rmSync(dir, { recursive: true, force: true }));

// DLLs every Windows since 7 has in its system folder.
const SYSTEM_DLLS = new Set(['kernel32.dll', 'user32.dll', 'gdi32.dll', 'advapi32.dll', 'shell32.dll', 'ole32.dll',
  'oleaut32.dll', 'msvcrt.dll', 'ws2_32.dll', 'mswsock.dll', 'shlwapi.dll', 'comdlg32.dll', 'winspool.drv']);

test('is a 32-bit graphical program importing only system DLLs', () => {
  const pe = readPe(book.bytes);
  assert.equal(pe.machine, 0x14c, 'i386');
  assert.equal(pe.subsystem, 2, 'the graphical subsystem: a double-click opens no console');
  const imports = pe.imports().map((d) => d.toLowerCase());
  assert.ok(imports.includes('kernel32.dll') && imports.includes('ws2_32.dll'), imports.join(', '));
  assert.deepEqual(imports.filter((d) => !SYSTEM_DLLS.has(d)), [], 'DLLs Windows does not ship');
  // Unsigned, with the checksum zero, as a signed copy is read back.
  assert.deepEqual(pe.certificates, { address: 0, size: 0 });
  assert.equal(pe.checksum, 0);
});

test('its program icon is the project icon', () => {
  const pe = readPe(book.bytes);
  const icon = pe.resource(RT_ICON, 1);
  assert.ok(icon, 'RT_ICON 1');
  assert.equal(icon.size, book.image.length);
  assert.ok(book.bytes.subarray(icon.offset, icon.offset + icon.size).equals(book.image), 'the project icon image');
  // The group Explorer shows names that image: 32 x 32, 256 colours (0), 8 bits, its size, id 1.
  const group = pe.resource(RT_GROUP_ICON, 1);
  assert.ok(group, 'RT_GROUP_ICON 1');
  const g = book.bytes.subarray(group.offset, group.offset + group.size);
  assert.equal(g.readUInt16LE(4), 1, 'one image in the group');
  assert.deepEqual([g[6], g[7], g[8], g.readUInt16LE(12), g.readUInt32LE(14), g.readUInt16LE(18)],
    [32, 32, 0, 8, 2216, 1]);
});
