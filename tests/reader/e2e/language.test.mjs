// The reader speaks the book's language: every label, tooltip and text of
// its own interface comes from the shipped language file the book was
// compiled with, decoded by that file's code page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { bookPath, closeSession, openSession, clickCommand, resizeWindow } from './helpers.mjs';

// The [language] section of a shipped language file, decoded.
function languageTexts(name, encoding) {
  const bytes = readFileSync(new URL(`../../../resources/language/${name}.ini`, import.meta.url));
  const lines = new TextDecoder(encoding).decode(bytes).split(/\r?\n/);
  const texts = new Map();
  let inside = false;
  for (const line of lines) {
    if (/^\s*\[.*\]\s*$/.test(line)) inside = /^\s*\[language\]\s*$/i.test(line);
    else if (inside && line.includes('=')) texts.set(line.slice(0, line.indexOf('=')).trim(), line.slice(line.indexOf('=') + 1).trim());
  }
  return texts;
}

// Every text of the reader's own interface: element texts, tooltips,
// accessible names and placeholders, leaving out what the book supplies
// (captions, titles, status texts, keywords, snippets).
async function interfaceTexts(page) {
  return page.evaluate(() => {
    const book = '#contents, #status1, #status2, #index-list, #bookmark-list a, #search-results a, #search-results .snippet, #logo';
    const out = [];
    for (const el of document.querySelectorAll('#app *, #more-menu *, #about-title *, #resume *')) {
      if (el.closest(book)) continue;
      for (const name of ['title', 'aria-label', 'placeholder']) if (el.getAttribute(name)) out.push(el.getAttribute(name));
      const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.nodeValue).join('').trim();
      if (own) out.push(own);
    }
    return out;
  });
}

for (const [book, language, encoding, contents] of [
  ['sample-graphite', 'German', 'windows-1252', 'Inhalt'],
  ['sample-parchment', 'Chinese', 'gbk', '目录'],
]) {
  describe(`the reader in ${language}`, () => {
    let session;
    const texts = languageTexts(language, encoding);

    before(async () => { session = await openSession(bookPath(book)); });
    after(() => closeSession(session));

    test('shows every label and tooltip in the language of the book', async () => {
      const { page } = session;
      assert.equal(await page.locator('.tab[data-view="contents"]').textContent(), contents);
      // Fill the panes and the menu, so that their texts are there too.
      await clickCommand(page, 'search');
      await page.fill('#search', 'warp');
      await page.press('#search', 'Enter');
      await page.waitForSelector('#search-results li');
      await clickCommand(page, 'bookmark');
      await page.click('#bookmark-add');
      await page.waitForSelector('#bookmark-list li');
      const untranslated = (shown) => [...new Set(shown
        .map((text) => text.replace(/ \([A-Za-z0-9+]+\)$/, ''))
        .filter((text) => texts.has(text) && texts.get(text) !== text))];
      const tips = await page.locator('#commands .command').evaluateAll((buttons) => buttons.map((b) => b.title));
      assert.equal(tips[0], `${texts.get('Back')} (Alt+Left)`);
      const shown = await interfaceTexts(page);
      assert.ok(shown.length > 40, `texts found: ${shown.length}`);
      // A text that is an English key the language translates was left in English.
      assert.deepEqual(untranslated(shown), []);
      // Mis-decoded text shows as Latin letters in a Chinese interface, or as
      // replacement characters.
      assert.deepEqual(shown.filter((text) => /\uFFFD|Ŀ|¼/.test(text)), []);
      // The menu of commands that did not fit speaks the language too.
      await resizeWindow(page, 640, 480);
      await page.waitForSelector('#more', { state: 'visible' });
      await page.click('#more');
      await page.waitForSelector('#more-menu .menu-item');
      assert.deepEqual(untranslated(await interfaceTexts(page)), []);
      await page.keyboard.press('Escape');
    });
  });
}
