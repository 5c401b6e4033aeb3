// Text stays readable in every state of the reader's controls: hovered,
// focused, selected and pressed, under every shipped skin, without one in
// light and dark, and in night reading. The states are forced through the
// browser's developer protocol, so that axe-core judges each one as drawn.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { bookPath, clickCommand, launchBrowser, openReader, resizeWindow, startReader } from './helpers.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// selector -> the states to force on each element it finds (the first few).
const CONTROLS = [
  ['#contents .row', ['hover', 'focus-visible']],
  ['#contents .row.selected', ['hover', 'focus-visible', 'none']],
  ['#pane-tabs .tab', ['hover', 'focus-visible', 'active', 'none']],
  ['#commands .command:not(.overflowed):not([hidden])', ['hover', 'focus-visible', 'active']],
  ['#commands .command.on', ['hover', 'none']],
  ['#night', ['hover', 'focus-visible', 'active']],
  ['#more-menu .menu-item', ['hover', 'focus-visible', 'active']],
  ['#bookmark-list li', ['hover']],
  ['#bookmark-list a', ['hover', 'focus-visible']],
  ['#bookmark-add, #bookmark-files button, #search-go', ['hover', 'focus-visible', 'active']],
  ['#search-results a', ['hover', 'focus-visible']],
];

async function forcedViolations(page, cdp, selector, states) {
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
  const found = [];
  for (const [index, nodeId] of nodeIds.slice(0, 4).entries()) {
    for (const state of states) {
      const forced = state === 'none' ? [] : [state];
      await cdp.send('CSS.forcePseudoState', { nodeId, forcedPseudoClasses: forced });
      // A state's colours come in after the controls' short transitions.
      await page.waitForTimeout(120);
      const result = await page.evaluate(async ({ selector: s, index: i }) => {
        const element = document.querySelectorAll(s)[i];
        if (!element || !element.getClientRects().length) return [];
        const run = await window.axe.run(element, { runOnly: ['color-contrast'], resultTypes: ['violations'] });
        return run.violations.flatMap((v) => v.nodes.map((n) => `${n.target.join(' ')} ${(n.failureSummary.split('\n')[1] || '').trim()}`));
      }, { selector, index });
      for (const v of result) found.push(`${selector} :${state}: ${v}`);
      await cdp.send('CSS.forcePseudoState', { nodeId, forcedPseudoClasses: [] });
    }
  }
  return found;
}

describe('contrast in every state of the controls', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(() => browser?.close());

  for (const [book, look, scheme, night] of [
    ['sample-book', 'Ocean', 'light', false], ['sample-graphite', 'Graphite', 'light', false],
    ['sample-parchment', 'Parchment', 'light', false], ['sample-plain', 'no skin', 'light', false],
    ['sample-plain', 'no skin, dark', 'dark', false], ['sample-book', 'Ocean, night reading', 'light', true],
    ['sample-plain', 'no skin, night reading', 'light', true],
  ]) {
    test(look, async () => {
      const reader = await startReader(bookPath(book));
      try {
        const page = await openReader(browser, reader);
        await page.emulateMedia({ colorScheme: scheme });
        await page.waitForFunction(() => document.querySelector('#page').contentDocument?.readyState === 'complete');
        if (night) await page.click('#night');
        await page.addScriptTag({ path: axePath });
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('DOM.enable');
        await cdp.send('CSS.enable');
        // A chosen node, a command that is on, results, a bookmark.
        await page.locator('#contents .row').nth(1).click();
        await clickCommand(page, 'search');
        await page.fill('#search', 'warp');
        await page.press('#search', 'Enter');
        await page.waitForSelector('#search-results li');
        const found = [];
        const check = async (selectors) => {
          for (const [selector, states] of CONTROLS.filter(([s]) => selectors.some((x) => s.startsWith(x)))) {
            found.push(...await forcedViolations(page, cdp, selector, states));
          }
        };
        await check(['#pane-tabs', '#commands', '#night', '#search']);
        await page.click('.tab[data-view="bookmarks"]');
        await page.click('#bookmark-add');
        await page.waitForSelector('#bookmark-list li');
        await check(['#bookmark']);
        await page.click('.tab[data-view="contents"]');
        await check(['#contents']);
        await resizeWindow(page, 640, 480);
        await page.waitForSelector('#more', { state: 'visible' });
        await page.click('#more');
        await page.waitForSelector('#more-menu .menu-item');
        await check(['#more-menu']);
        assert.deepEqual(found, []);
        await page.context().close();
      } finally {
        await reader.stop();
      }
    });
  }
});
