// A small reader of 32-bit PE images, for the tests of the Windows runtime:
// headers, the imported DLLs and resources, read from the file's own bytes.

function u16(b, at) { return b.readUInt16LE(at); }
function u32(b, at) { return b.readUInt32LE(at); }

export function readPe(bytes) {
  if (bytes.length < 0x40 || bytes.toString('latin1', 0, 2) !== 'MZ') throw new Error('no MZ header');
  const pe = u32(bytes, 0x3c);
  if (bytes.toString('latin1', pe, pe + 4) !== 'PE\0\0') throw new Error('no PE header');
  const machine = u16(bytes, pe + 4);
  const sectionCount = u16(bytes, pe + 6);
  const optionalSize = u16(bytes, pe + 20);
  const optional = pe + 24;
  const magic = u16(bytes, optional);
  if (magic !== 0x10b) throw new Error(`not a PE32 image (magic ${magic.toString(16)})`);
  const directory = (i) => ({ address: u32(bytes, optional + 96 + 8 * i), size: u32(bytes, optional + 96 + 8 * i + 4) });
  const sections = [];
  for (let i = 0; i < sectionCount; i++) {
    const s = optional + optionalSize + 40 * i;
    sections.push({
      name: bytes.toString('latin1', s, s + 8).replace(/\0+$/, ''),
      address: u32(bytes, s + 12), rawSize: u32(bytes, s + 16), rawOffset: u32(bytes, s + 20),
    });
  }
  const offsetOf = (rva) => {
    for (const s of sections) {
      if (rva >= s.address && rva < s.address + s.rawSize) return s.rawOffset + (rva - s.address);
    }
    throw new Error(`address ${rva.toString(16)} lies in no section`);
  };
  const cString = (at) => bytes.toString('latin1', at, bytes.indexOf(0, at));
  return {
    machine,
    subsystem: u16(bytes, optional + 68),
    checksum: u32(bytes, optional + 64),
    certificates: directory(4),
    sections,
    imports() {
      const dlls = [];
      const table = directory(1);
      if (table.address === 0) return dlls;
      for (let at = offsetOf(table.address); u32(bytes, at + 12) !== 0; at += 20) dlls.push(cString(offsetOf(u32(bytes, at + 12))));
      return dlls;
    },
    // The data of resource type/id (its first language): { offset, size }.
    resource(type, id) {
      const root = offsetOf(directory(2).address);
      const entry = (dir, wanted) => {
        const count = u16(bytes, dir + 12) + u16(bytes, dir + 14);
        for (let i = 0; i < count; i++) {
          const e = dir + 16 + 8 * i;
          if (wanted === undefined || u32(bytes, e) === wanted) return u32(bytes, e + 4);
        }
        return undefined;
      };
      const byType = entry(root, type);
      if (byType === undefined) return undefined;
      const byId = entry(root + (byType & 0x7fffffff), id);
      if (byId === undefined) return undefined;
      const leaf = entry(root + (byId & 0x7fffffff));
      if (leaf === undefined || (leaf & 0x80000000) !== 0) return undefined;
      return { offset: offsetOf(u32(bytes, root + leaf)), size: u32(bytes, root + leaf + 4) };
    },
  };
}

export const RT_ICON = 3;
export const RT_GROUP_ICON = 14;
