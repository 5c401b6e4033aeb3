// Works out skin layouts with the web book's own code (ui/skin_layout.js of
// the source tree) and prints them as JSON.
// node skin_cli.mjs CASES.json; each case is { skin, window, sizes, rounded }.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [uiDir, casesFile] = process.argv.slice(2);
const { skinLayout } = await import(pathToFileURL(path.join(uiDir, 'skin_layout.js')).href);
const cases = JSON.parse(await readFile(casesFile, 'utf8'));
process.stdout.write(JSON.stringify(cases.map((c) => skinLayout(c.skin.metrics, c.skin.frame, c.window, c.sizes, c.rounded))));
