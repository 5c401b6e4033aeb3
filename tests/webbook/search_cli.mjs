// Runs queries with the web book's own search engine (DIR/ui/static_search.js)
// over the search files of DIR, and prints the results as JSON.
// node search_cli.mjs DIR QUERIES.json; each query is { q, prefix, page }:
// with page, the marks of that page; else the hits.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [dir, queriesFile] = process.argv.slice(2);
const { StaticSearch } = await import(pathToFileURL(path.join(dir, 'ui', 'static_search.js')).href);
const search = new StaticSearch(async (relative) => JSON.parse(await readFile(path.join(dir, relative), 'utf8')));
const queries = JSON.parse(await readFile(queriesFile, 'utf8'));
const out = [];
for (const query of queries) {
  if (query.page !== undefined) {
    out.push({ marks: await search.pageMarks(query.q, query.page, !!query.prefix) });
    continue;
  }
  const result = await search.search(query.q, { prefix: !!query.prefix, limit: 100 });
  out.push({
    total: result.total,
    hits: result.hits.map((h) => ({ page: h.page, matches: h.matches, snippet: h.snippet })),
  });
}
process.stdout.write(JSON.stringify(out));
