// Search of a web book in the browser, over the search files its export
// wrote (search/pages.json, fold.json, terms/K.json, text/N.json): the same
// query language and ranking as the reader's own search. Words are folded by
// the exported table and stemmed by the book's own word -> term tables, so
// no folding or stemming rule is written twice. Nothing here touches the
// page: load(path, kind) fetches one file ('json'), and the module runs
// under node as well.

const K1 = 1.2;
const TITLE_WEIGHT = 8;
const CAPTION_WEIGHT = 8;
const HEADING_WEIGHT = 3;
const BOILERPLATE_WEIGHT = 0.1;
const NAME_BONUS = 1000;
// A name being typed: at least this many code points, begun by at most so
// many names, its bonus at most twice this share of NAME_BONUS.
const MIN_TYPED_NAME = 3;
const MAX_TYPED_NAMES = 4096;
const TYPED_NAME_SHARE = 0.3;
// What each code point of a page's caption takes from its bonus (a tie-breaker).
const NAME_LENGTH_SHARE = 0.001;
const PREFIX_TERMS = 32;
const MAX_CLAUSES = 32;
const MAX_PAGE_MARKS = 200;
const MAX_WORD_BYTES = 64;
const SNIPPET_BEFORE = 60;
const SNIPPET_LENGTH = 220;
const WINDOW_BEFORE = 512;
const WINDOW_AFTER = 1280;
const NOWHERE = -1;
// The longest a search reads pages for phrases before it answers with what
// it found (partial), and how many texts it fetches at once.
const SEARCH_TIME = 1500;
const TEXTS_AT_ONCE = 16;

const WORD = 0, PREFIX = 1, PHRASE = 2, RUN = 3;
const ELLIPSIS = '\u2026';

const isBlank = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
const utf8Length = (c) => (c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
const fromCodePoints = (cps) => {
  let out = '';
  for (let i = 0; i < cps.length; i += 4096) out += String.fromCodePoint(...cps.slice(i, i + 4096));
  return out;
};
const codePoints = (text) => Array.from(text, (ch) => ch.codePointAt(0));

// The shard key of a term: its first two code points in hexadecimal.
export function shardKey(term) {
  const parts = [];
  for (const ch of term) {
    parts.push(ch.codePointAt(0).toString(16).padStart(4, '0'));
    if (parts.length === 2) break;
  }
  return parts.join('-');
}

// The name a caption gives: folded ASCII, without template arguments,
// blanks and what follows a separator.
export function captionName(caption) {
  for (const separator of [' - ', ' | ', ' \u2014 ', ' \u2013 ']) {
    const at = caption.indexOf(separator);
    if (at > 0) caption = caption.slice(0, at);
  }
  let name = '';
  let depth = 0;
  for (let i = 0; i < caption.length; ++i) {
    let c = caption[i];
    if (c >= 'A' && c <= 'Z') c = c.toLowerCase();
    if (depth === 0 && (name === 'operator' || name.endsWith('::operator'))) {
      for (; i < caption.length && !isBlank(caption[i]); ++i) name += caption[i];
      if (name.length > 2 && name.endsWith('()') && !name.endsWith('operator()')) name = name.slice(0, -2);
      break;
    }
    if (c === '<') ++depth;
    else if (c === '>' && depth > 0) --depth;
    else if (depth === 0) {
      if (c === '(') break;
      if (!isBlank(c)) name += c;
    }
  }
  return name;
}

export class StaticSearch {
  constructor(load) {
    this.load = load;
    this.shards = new Map();  // key -> promise of { terms: Map, words: Map }
    this.texts = new Map();   // page number -> promise of { text, stems }
    this.ready = null;
  }

  // pages.json and fold.json, once.
  start() {
    if (!this.ready) {
      this.ready = Promise.all([this.load('search/pages.json'), this.load('search/fold.json')]).then(([pages, fold]) => {
        this.pages = pages.pages;
        this.shardKeys = new Set(pages.shards);
        this.names = new Map();
        for (const [name, id] of pages.names) {
          if (!this.names.has(name)) this.names.set(name, []);
          this.names.get(name).push(id);
        }
        // In the reader's order, for the names a name being typed begins.
        this.nameEntries = pages.names.slice().sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] - b[1]));
        this.classStarts = fold.classes.map((c) => c[0]);
        this.classValues = fold.classes.map((c) => c[1]);
        this.foldMap = new Map(fold.fold);
      });
    }
    return this.ready;
  }

  fold(c) {
    const folded = this.foldMap.get(c);
    return folded === undefined ? c : folded;
  }

  classOf(c) {
    let low = 0, high = this.classStarts.length;
    while (high - low > 1) {
      const mid = (low + high) >> 1;
      if (this.classStarts[mid] <= c) low = mid;
      else high = mid;
    }
    return this.classValues[low];
  }

  isUnspaced(c) { return this.classOf(c) === 2; }
  isLetter(c) { return this.classOf(c) === 1; }

  shard(key) {
    if (!this.shardKeys.has(key)) return Promise.resolve({ terms: new Map(), words: new Map() });
    if (!this.shards.has(key)) {
      this.shards.set(key, this.load(`search/terms/${key}.json`).then((json) => {
        const terms = new Map();
        for (const [term, rank, postings] of json.terms) terms.set(term, { rank, term, raw: postings, list: null });
        const words = new Map();
        for (const [word, term, rank, pages] of json.words) words.set(word, { term, rank, pages });
        return { terms, words };
      }));
    }
    return this.shards.get(key);
  }

  async term(term) {
    const entry = (await this.shard(shardKey(term))).terms.get(term);
    if (!entry) return null;
    if (!entry.list) {
      // Runs of four: page (after the one before), count, fields, first.
      const raw = entry.raw;
      const list = [];
      let document = 0;
      for (let i = 0; i < raw.length; i += 4) {
        document += raw[i];
        list.push({ document, count: raw[i + 1], fields: raw[i + 2], first: raw[i + 3] });
      }
      entry.list = list;
      entry.raw = null;
    }
    return entry;
  }

  // The stem of a word of a query, as the book's words give it.
  async stem(word) {
    const entry = (await this.shard(shardKey(word))).words.get(word);
    return entry ? entry.term : word;
  }

  text(document) {
    if (!this.texts.has(document)) {
      this.texts.set(document, this.load(`search/text/${document}.json`).then((json) => ({
        text: json.text, stems: new Map(json.stems),
      })));
    }
    return this.texts.get(document);
  }

  // The words, and the pairs of the runs of unspaced scripts, of a query
  // item; raw receives the folded words and the runs as typed.
  queryTerms(item, raw) {
    const terms = [];
    let word = [], wordBytes = 0;
    let run = [], runText = '';
    const add = (term) => { if (!terms.includes(term)) terms.push(term); };
    const endWord = () => {
      if (!word.length) return;
      const text = fromCodePoints(word);
      raw.push(text);
      add(text);
      word = [];
      wordBytes = 0;
    };
    const endRun = () => {
      if (!run.length) return;
      raw.push(runText);
      if (run.length === 1) add(fromCodePoints(run));
      for (let i = 0; i + 1 < run.length; ++i) add(fromCodePoints([run[i], run[i + 1]]));
      run = [];
      runText = '';
    };
    for (const ch of item) {
      const folded = this.fold(ch.codePointAt(0));
      if (this.isUnspaced(folded)) {
        endWord();
        run.push(folded);
        runText += ch;
        continue;
      }
      endRun();
      if (this.classOf(folded) !== 0) {
        if (wordBytes < MAX_WORD_BYTES) {
          word.push(folded);
          wordBytes += utf8Length(folded);
        }
      } else {
        endWord();
      }
    }
    endWord();
    endRun();
    return terms;
  }

  // The tokens of text that phrases are matched against, as index terms:
  // words by their stems (from stems), runs by their pairs.
  sequence(text, stems) {
    const out = [];
    let word = [], wordBytes = 0;
    let run = [];
    const endWord = () => {
      if (!word.length) return;
      const w = fromCodePoints(word);
      out.push(stems ? (stems.get(w) ?? w) : w);
      word = [];
      wordBytes = 0;
    };
    const endRun = () => {
      for (let i = 0; i + 1 < run.length; ++i) out.push(fromCodePoints([run[i], run[i + 1]]));
      run = [];
    };
    for (const ch of text) {
      const c = this.fold(ch.codePointAt(0));
      if (this.isUnspaced(c)) {
        endWord();
        run.push(c);
        continue;
      }
      endRun();
      if (this.classOf(c) !== 0) {
        if (wordBytes < MAX_WORD_BYTES) {
          word.push(c);
          wordBytes += utf8Length(c);
        }
      } else {
        endWord();
      }
    }
    endWord();
    endRun();
    return out;
  }

  isUnspacedTerm(term) {
    return term.length > 0 && this.isUnspaced(term.codePointAt(0));
  }

  // The terms of the book's words that begin with prefix, the most common
  // first.
  async termsWithPrefix(prefix) {
    const first = shardKey(prefix);
    const keys = first.includes('-') ? [first] : [...this.shardKeys].filter((k) => k === first || k.startsWith(first + '-'));
    const found = new Map();  // rank -> { term, pages }
    for (const key of keys) {
      const shard = await this.shard(key);
      for (const [term, entry] of shard.terms) {
        if (term.startsWith(prefix)) found.set(entry.rank, { term, pages: (entry.list ? entry.list.length * 4 : entry.raw.length) / 4 });
      }
      for (const [word, entry] of shard.words) {
        if (word.startsWith(prefix)) found.set(entry.rank, { term: entry.term, pages: entry.pages });
      }
    }
    const ranked = [...found.entries()].sort((a, b) => a[0] - b[0]).map(([, v]) => v);
    ranked.sort((a, b) => b.pages - a.pages);  // stable: the table's order among equals
    return ranked.slice(0, PREFIX_TERMS).map((v) => v.term);
  }

  async parse(text, prefix) {
    const query = { clauses: [], excluded: [], marks: [], name: '' };
    let join = false, operators = false;
    let i = 0;
    while (i < text.length) {
      while (i < text.length && isBlank(text[i])) ++i;
      if (i >= text.length) break;
      let negated = false, title = false;
      if (text[i] === '-' && i + 1 < text.length && !isBlank(text[i + 1])) {
        negated = true;
        ++i;
      }
      if (text.length - i > 6 && (text.startsWith('title:', i) || text.startsWith('TITLE:', i)) && !isBlank(text[i + 6])) {
        title = true;
        i += 6;
      }
      const quoted = text[i] === '"';
      let item;
      if (quoted) {
        const end = text.indexOf('"', i + 1);
        item = text.slice(i + 1, end < 0 ? text.length : end);
        i = end < 0 ? text.length : end + 1;
      } else {
        let end = i;
        while (end < text.length && !isBlank(text[end]) && text[end] !== '"') ++end;
        item = text.slice(i, end);
        i = end;
      }
      if (!quoted && !negated && !title && item === 'OR') {
        join = query.clauses.length > 0;
        operators = true;
        continue;
      }
      operators = operators || quoted || negated || title;
      const raw = [];
      const terms = this.queryTerms(item, raw);
      if (!terms.length) {
        join = false;
        continue;
      }
      const unit = { terms: [], phrase: false, title };
      if (quoted) {
        const stemmed = [];
        for (const t of this.sequence(item, null)) stemmed.push(this.isUnspacedTerm(t) ? t : await this.stem(t));
        unit.terms = stemmed.length ? stemmed : terms;
        unit.phrase = unit.terms.length > 1;
      } else {
        for (const t of terms) unit.terms.push(this.isUnspacedTerm(t) ? t : await this.stem(t));
      }
      let units = [unit];
      const typing = prefix && !quoted && !negated && i >= text.length && raw.length > 0 && !this.isUnspacedTerm(raw[raw.length - 1]);
      if (typing && !unit.phrase) {
        const last = raw[raw.length - 1];
        const lastTerm = unit.terms[unit.terms.length - 1];
        units = (await this.termsWithPrefix(last)).map((term) => ({
          ...unit, terms: unit.terms.map((t) => (t === lastTerm ? term : t)),
        }));
        if (!units.length) units = [unit];
      }
      if (negated) {
        query.excluded.push(...units);
        join = false;
        continue;
      }
      if (join) {
        // Alternatives that ask for the same ("strasse OR straße") count once.
        const clause = query.clauses[query.clauses.length - 1];
        const same = (a, b) => a.phrase === b.phrase && a.title === b.title &&
          a.terms.length === b.terms.length && a.terms.every((t, k) => t === b.terms[k]);
        for (const added of units) if (!clause.some((u) => same(u, added))) clause.push(added);
      } else {
        query.clauses.push(units);
      }
      join = false;
      const stems = [];
      if (quoted && unit.phrase) {
        for (const word of raw) {
          if (this.isUnspacedTerm(word)) query.marks.push({ kind: RUN, texts: [this.foldedPoints(word)] });
          else stems.push(this.foldedPoints(await this.stem(word)));
        }
        if (stems.length) query.marks.push({ kind: PHRASE, texts: stems });
        continue;
      }
      for (let k = 0; k < raw.length; ++k) {
        if (this.isUnspacedTerm(raw[k])) {
          query.marks.push({ kind: RUN, texts: [this.foldedPoints(raw[k])] });
          continue;
        }
        const start = typing && k + 1 === raw.length;
        const stem = await this.stem(raw[k]);
        query.marks.push({ kind: start ? PREFIX : WORD, texts: [this.foldedPoints(start ? raw[k] : stem)] });
        stems.push(this.foldedPoints(stem));
      }
      if (stems.length > 1 && !typing) query.marks.push({ kind: PHRASE, texts: stems });
    }
    if (query.clauses.length > MAX_CLAUSES) query.clauses.length = MAX_CLAUSES;
    if (!operators && query.clauses.length) {
      query.name = captionName(text);
      // One word being typed may be the start of a name.
      query.nameTyped = prefix && !/[ \t\r\n\f]/.test(text.replace(/^[ \t\r\n\f]+|[ \t\r\n\f]+$/g, ''));
    }
    return query;
  }

  foldedPoints(text) {
    return codePoints(text).map((c) => this.fold(c));
  }

  weight(posting, idf) {
    const page = this.pages[posting.document];
    const tf = posting.count / page[2] + TITLE_WEIGHT * (posting.fields & 3) / page[3] +
      CAPTION_WEIGHT * ((posting.fields >> 2) & 1) + HEADING_WEIGHT * ((posting.fields >> 3) & 7) / page[4] +
      BOILERPLATE_WEIGHT * (posting.fields >> 6);
    return idf * tf * (K1 + 1) / (K1 + tf);
  }

  // Every page that holds all of unit's terms: visit(document, postings, idf).
  async eachPage(unit, visit) {
    const lists = [];
    for (const term of unit.terms) {
      const entry = await this.term(term);
      if (!entry) return;
      lists.push(entry.list);
    }
    lists.sort((a, b) => a.length - b.length);
    const n = this.pages.length;
    const idf = lists.map((list) => Math.log(1 + (n - list.length + 0.5) / (list.length + 0.5)));
    const cursor = lists.map(() => 0);
    for (const lead of lists[0]) {
      const found = [lead];
      let all = true;
      for (let k = 1; k < lists.length && all; ++k) {
        const list = lists[k];
        let low = cursor[k], high = list.length;
        while (low < high) {
          const mid = (low + high) >> 1;
          if (list[mid].document < lead.document) low = mid + 1;
          else high = mid;
        }
        cursor[k] = low;
        all = low < list.length && list[low].document === lead.document;
        found.push(list[low]);
      }
      if (!all) continue;
      if (unit.title && found.some((p) => (p.fields & 7) === 0)) continue;
      visit(lead.document, found, idf);
    }
  }

  // { ready, total, offset, hits: [{ page, caption, snippet, matches, score }], partial }
  async search(text, { offset = 0, limit = 100, prefix = false } = {}) {
    await this.start();
    const result = { ready: true, total: 0, offset, hits: [], partial: false };
    const query = await this.parse(text, prefix);
    const n = this.pages.length;
    if (!query.clauses.length || !n) return result;
    const rows = new Map();
    const row = (d) => {
      let r = rows.get(d);
      if (!r) rows.set(d, (r = { score: 0, sure: 0, pending: 0, matches: 0, first: NOWHERE, out: 0 }));
      return r;
    };
    const f32 = Math.fround;
    for (let c = 0; c < query.clauses.length; ++c) {
      const bit = 2 ** c;
      for (const unit of query.clauses[c]) {
        await this.eachPage(unit, (d, found, idf) => {
          const r = row(d);
          let score = 0;
          let matches = Infinity;
          for (let k = 0; k < found.length; ++k) {
            score += this.weight(found[k], idf[k]);
            matches = Math.min(matches, found[k].count);
            if (found[k].first !== NOWHERE && (r.first === NOWHERE || found[k].first < r.first)) r.first = found[k].first;
          }
          r.score = f32(r.score + f32(score));
          r.matches += matches;
          if (unit.phrase) r.pending = orBit(r.pending, bit);
          else r.sure = orBit(r.sure, bit);
        });
      }
    }
    for (const unit of query.excluded) {
      await this.eachPage(unit, (d) => {
        const r = row(d);
        r.out = Math.max(r.out, unit.phrase ? 2 : 1);
      });
    }
    const all = 2 ** query.clauses.length - 1;
    const found = [];
    // Pages that hold a phrase's words need their text, to see the words in
    // a row; those texts are fetched a few at a time.
    const phrased = [];
    for (const d of [...rows.keys()].sort((a, b) => a - b)) {
      const r = rows.get(d);
      if (orBit(r.sure, r.pending) !== all || r.out === 1) continue;
      if (andNot(r.pending, r.sure) === 0 && r.out === 0) found.push(d);
      else phrased.push(d);
    }
    const deadline = Date.now() + SEARCH_TIME;
    for (let at = 0; at < phrased.length; at += TEXTS_AT_ONCE) {
      if (Date.now() >= deadline) {
        result.partial = true;
        break;
      }
      const batch = phrased.slice(at, at + TEXTS_AT_ONCE);
      const texts = await Promise.all(batch.map((d) => this.text(d).catch(() => null)));
      batch.forEach((d, i) => {
        if (!texts[i]) return;
        const r = rows.get(d);
        const sequence = this.sequence(texts[i].text, texts[i].stems);
        let keep = true;
        let matches = 0;
        for (let c = 0; c < query.clauses.length && keep; ++c) {
          if (hasBit(r.sure, c)) continue;
          let count = 0;
          for (const unit of query.clauses[c]) if (unit.phrase) count += countPhrase(sequence, unit.terms);
          keep = count > 0;
          matches += count;
        }
        for (const unit of query.excluded) if (keep && unit.phrase && countPhrase(sequence, unit.terms) > 0) keep = false;
        if (!keep) return;
        if (r.sure === 0) r.matches = matches;
        found.push(d);
      });
    }
    for (const [d, level] of this.namedDocuments(query.name, query.nameTyped)) {
      const r = rows.get(d);
      if (r && orBit(r.sure, r.pending) === all) r.score = f32(r.score + f32(NAME_BONUS * level));
    }
    result.total = found.length;
    if (offset >= found.length) return result;
    found.sort((a, b) => {
      const sa = rows.get(a).score, sb = rows.get(b).score;
      return sa !== sb ? sb - sa : a - b;
    });
    const shown = found.slice(offset, offset + limit);
    const bodies = await Promise.all(shown.map((d) => this.text(d)));
    for (const [i, d] of shown.entries()) {
      const [page, caption, , , , size, kept] = this.pages[d];
      const r = rows.get(d);
      const body = bodies[i];
      const snippet = kept ? this.keptSnippet(body, size, r.first, query.marks) : this.snippet(body.text, body.stems, query.marks);
      result.hits.push({ page, caption, snippet, matches: r.matches, score: r.score });
    }
    return result;
  }

  namedDocuments(name, typed) {
    const out = [];
    if (!name) return out;
    // Of pages named alike, the one of the shortest caption comes first.
    const add = (key, cap) => {
      for (const id of this.names.get(key) || []) {
        const d = Math.floor(id / 4);
        out.push([d, Math.min(cap, id % 4) - NAME_LENGTH_SHARE * [...this.pages[d][1]].length]);
      }
    };
    add(name, 3);
    const last = name.lastIndexOf('::');
    if (last >= 0 && last + 2 < name.length) add(name.slice(last + 2), 1);
    const typedLength = [...name].length;
    if (!typed || typedLength < MIN_TYPED_NAME) return out;
    // The names that begin so; none when too many do.
    const list = this.nameEntries;
    let low = 0;
    let high = list.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (list[mid][0] < name) low = mid + 1;
      else high = mid;
    }
    let end = low;
    while (end < list.length && end - low <= MAX_TYPED_NAMES && list[end][0].startsWith(name)) ++end;
    if (end - low > MAX_TYPED_NAMES) return out;
    // Each page once, by the best of its names, and not when one of them is
    // the name itself.
    const whole = new Set(out.map((e) => e[0]));
    const best = new Map();
    for (let i = low; i < end; ++i) {
      const [key, id] = list[i];
      if (key.length === name.length) continue;  // the whole name, above
      const d = Math.floor(id / 4);
      if (whole.has(d)) continue;
      const bonus = TYPED_NAME_SHARE * ((id % 4) / 3 + typedLength / [...key].length);
      best.set(d, Math.max(best.get(d) ?? 0, bonus));
    }
    for (const [d, bonus] of best) out.push([d, bonus]);
    return out;
  }

  // What to highlight in page: each distinct stretch the query matched.
  async pageMarks(text, pageName, prefix = false) {
    await this.start();
    const d = this.pages.findIndex((p) => p[0] === pageName);
    if (d < 0) return [];
    const body = await this.text(d);
    const query = await this.parse(text, prefix);
    const points = codePoints(body.text);
    const folded = points.map((c) => this.fold(c));
    const out = [];
    for (const o of this.findMarks(folded, body.stems, query.marks, 0, folded.length, 4096)) {
      const mark = fromCodePoints(points.slice(o.begin, o.end));
      if (out.includes(mark)) continue;
      out.push(mark);
      if (out.length === MAX_PAGE_MARKS) break;
    }
    return out;
  }

  // Occurrences of the marks in text[from, to), left to right, the longest
  // where several begin at one place.
  findMarks(text, stems, marks, from, to, maxCount) {
    const out = [];
    const isLetter = (c) => this.isLetter(c);
    const wordEnd = (i) => {
      while (i < text.length && isLetter(text[i])) ++i;
      return i;
    };
    const stemOf = (begin, end) => {
      const word = fromCodePoints(text.slice(begin, end));
      return stems.get(word) ?? word;
    };
    const same = (a, b) => a.length === b.length && a.every((c, k) => c === b[k]);
    const markText = marks.map((m) => m.texts.map(fromCodePoints));
    const anyWordMarks = marks.some((m) => m.kind !== RUN);
    for (let i = from; i < to && out.length < maxCount;) {
      let best = 0;
      const wordStart = anyWordMarks && isLetter(text[i]) && (i === 0 || !isLetter(text[i - 1]));
      const end = wordStart ? wordEnd(i) : i;
      let stem = null;
      marks.forEach((mark, m) => {
        if (!mark.texts.length || !mark.texts[0].length) return;
        const first = mark.texts[0];
        if (mark.kind === RUN) {
          if (i + first.length <= text.length && same(first, text.slice(i, i + first.length))) best = Math.max(best, first.length);
          return;
        }
        if (!wordStart || text[i] !== first[0]) return;
        if (mark.kind === PREFIX) {
          if (end - i >= first.length && same(first, text.slice(i, i + first.length))) best = Math.max(best, end - i);
          return;
        }
        if (stem === null) stem = stemOf(i, end);
        if (stem !== markText[m][0]) return;
        if (mark.kind === WORD) {
          best = Math.max(best, end - i);
          return;
        }
        let at = end;
        let whole = true;
        for (let w = 1; w < mark.texts.length && whole; ++w) {
          while (at < text.length && !isLetter(text[at]) && !this.isUnspaced(text[at])) ++at;
          const nextEnd = wordEnd(at);
          whole = nextEnd > at && stemOf(at, nextEnd) === markText[m][w];
          at = nextEnd;
        }
        if (whole) best = Math.max(best, at - i);
      });
      if (best > 0) {
        out.push({ begin: i, end: i + best });
        i += best;
      } else {
        i = wordStart ? Math.max(end, i + 1) : i + 1;
      }
    }
    return out;
  }

  // The snippet of a kept text around the byte offset first.
  keptSnippet(body, size, first, marks) {
    const bytes = body.bytes || (body.bytes = new TextEncoder().encode(body.text));
    size = bytes.length;
    const anchor = first === NOWHERE ? 0 : Math.min(first, size);
    const from = anchor > WINDOW_BEFORE ? anchor - WINDOW_BEFORE : 0;
    const to = Math.min(size, anchor + WINDOW_AFTER);
    const window = bytes.subarray(from, to);
    const continuation = (b) => (b & 0xC0) === 0x80;
    const blankByte = (b) => b === 0x20 || b === 0x09 || b === 0x0D || b === 0x0A;
    let begin = 0;
    if (from > 0) {
      const blank = window.findIndex(blankByte);
      if (blank >= 0 && blank < anchor - from) begin = blank + 1;
      while (begin < window.length && continuation(window[begin])) ++begin;
    }
    let end = window.length;
    if (to < size) {
      let lead = end;
      while (lead > begin && continuation(window[lead - 1])) --lead;
      if (lead > begin) end = lead - 1;
    }
    const text = new TextDecoder().decode(window.subarray(begin, end));
    return this.snippet(text, body.stems, marks, from + begin > 0, from + end < size);
  }

  snippet(text, stems, marks, moreBefore = false, moreAfter = false) {
    const points = codePoints(text);
    const folded = points.map((c) => this.fold(c));
    const n = folded.length;
    const firstFound = this.findMarks(folded, stems, marks, 0, n, 1);
    let start = 0;
    if (firstFound.length && firstFound[0].begin > SNIPPET_BEFORE) {
      start = firstFound[0].begin - SNIPPET_BEFORE;
      for (let k = start; k < firstFound[0].begin; ++k) {
        if (folded[k] === 0x20) {
          start = k + 1;
          break;
        }
      }
    }
    let end = Math.min(n, start + SNIPPET_LENGTH);
    if (end < n) {
      for (let k = end; k > start + SNIPPET_LENGTH / 2; --k) {
        if (folded[k] === 0x20) {
          end = k;
          break;
        }
      }
    }
    const found = this.findMarks(folded, stems, marks, start, end, 64);
    const slice = (a, b) => fromCodePoints(points.slice(a, b));
    const parts = [];
    let lead = start > 0 || moreBefore ? ELLIPSIS : '';
    let at = start;
    for (const o of found) {
      if (o.end > end) break;
      if (o.begin > at || lead) parts.push({ text: lead + slice(at, o.begin), mark: false });
      lead = '';
      parts.push({ text: slice(o.begin, o.end), mark: true });
      at = o.end;
    }
    let tail = slice(at, end);
    if (end < n || moreAfter) tail += ELLIPSIS;
    if (lead || tail) parts.push({ text: lead + tail, mark: false });
    return parts;
  }
}

// Bit sets of up to 32 clauses, kept as unsigned numbers.
function orBit(a, b) { return (a | b) >>> 0; }
function andNot(a, b) { return (a & ~b) >>> 0; }
function hasBit(a, c) { return ((a >>> c) & 1) === 1; }

function countPhrase(sequence, phrase) {
  if (!phrase.length || sequence.length < phrase.length) return 0;
  let count = 0;
  for (let i = 0; i + phrase.length <= sequence.length; ++i) {
    let all = true;
    for (let k = 0; k < phrase.length && all; ++k) all = sequence[i + k] === phrase[k];
    if (all) ++count;
  }
  return count;
}
