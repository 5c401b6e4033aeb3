// Splash, the HTML about dialog closing through "CLOSE", and the skin.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { bookPath, launchBrowser, openReader, startReader, clickCommand } from './helpers.mjs';

describe('appearance of the skinned book', () => {
  let reader;
  let browser;

  before(async () => {
    reader = await startReader(bookPath('fixture-book'));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await reader?.stop();
  });

  test('shows the splash picture for SplashTime seconds', async () => {
    const page = await openReader(browser, reader);
    try {
      assert.ok(await page.locator('#splash').isVisible());
      const size = await page.locator('#splash img').evaluate(async (img) => {
        await img.decode();
        return [img.naturalWidth, img.naturalHeight];
      });
      assert.deepEqual(size, [400, 245]);
      await page.waitForSelector('#splash', { state: 'hidden', timeout: 3000 });
    } finally {
      await page.context().close();
    }
  });

  test('the about dialog shows the about pages and closes through CLOSE', async () => {
    const page = await openReader(browser, reader);
    try {
      await page.click('#splash');
      await clickCommand(page, 'about');
      const about = page.frameLocator('#about-frame');
      assert.equal(await about.locator('h2').textContent(), 'About');
      assert.deepEqual(await page.locator('#about-box').evaluate((box) => [box.offsetWidth, box.offsetHeight]), [420, 300]);
      await about.locator('#more').click();
      await page.frameLocator('#about-frame').locator('text=More about the fixture').waitFor();
      await page.frameLocator('#about-frame').locator('#close').click();
      await page.waitForSelector('#about', { state: 'hidden' });
      // A page that navigates to CLOSE by itself closes the dialog too.
      await clickCommand(page, 'about');
      await page.frameLocator('#about-frame').locator('h2').waitFor();
      const aboutFrame = page.frames().find((f) => f.url().endsWith('/book/BookAbout/about.htm'));
      await aboutFrame.evaluate(() => { location.href = 'close'; });
      await page.waitForSelector('#about', { state: 'hidden' });
    } finally {
      await page.context().close();
    }
  });

  test('draws the skin around the window', async () => {
    const page = await openReader(browser, reader, { viewport: { width: 800, height: 600 } });
    try {
      await page.waitForSelector('body[data-skin="drawn"]');
      const drawn = () => page.evaluate(() => {
        const canvas = document.querySelector('#skin');
        const context = canvas.getContext('2d');
        const pixel = (x, y) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
        const app = document.querySelector('#app').getBoundingClientRect();
        const close = document.querySelector('[data-skin-button="close"]').getBoundingClientRect();
        return {
          pieces: Number(canvas.dataset.pieces),
          buttons: Number(canvas.dataset.buttons),
          caption: pixel(400, 14),
          edge: pixel(400, 1),
          app: [app.left, app.top, app.width, app.height],
          close: [close.left, close.top, close.width, close.height],
          clip: document.body.style.clipPath,
        };
      });
      const skin = await drawn();
      // Where the theme's metrics put the content panel and the close
      // button, on a window with a 4-pixel sizing frame.
      const metrics = await page.evaluate(async () => {
        const ini = await (await fetch('/res/themes/theme.ini')).text();
        const value = (key) => Number((ini.match(new RegExp(`^${key}=(\\d+)`, 'mi')) || [])[1]);
        return Object.fromEntries(['CaptionHeight', 'BorderWidth', 'BorderHeight', 'CloseButtonLeft', 'CaptionButtonTop',
          'CaptionButtonWidth', 'CaptionButtonHeight', 'BackColor'].map((k) => [k, value(k)]));
      });
      const [W, H] = [800, 600];
      const left = Math.max(metrics.BorderWidth, 4);
      const right = W - left;
      const bottom = H - Math.max(4, metrics.BorderHeight);
      assert.ok(skin.pieces > 20, `pieces drawn: ${skin.pieces}`);
      const back = [metrics.BackColor & 255, (metrics.BackColor >> 8) & 255, (metrics.BackColor >> 16) & 255];
      // In a window the window manager's title bar has the title and the
      // window's controls: of the skin's caption bar only its lower edge
      // shows, as the top of the skin's frame, and no caption button.
      const edge = 4;
      assert.notDeepEqual(skin.edge, back, 'the caption bar\'s edge is painted over the back colour');
      assert.deepEqual(skin.app, [left, edge, right - left, bottom - edge]);
      assert.deepEqual(skin.close, [0, 0, 0, 0]);
      assert.equal(skin.buttons, 0);
      assert.equal(skin.clip, '');
      // The skin follows the window's size.
      await page.setViewportSize({ width: 700, height: 500 });
      await page.waitForFunction((width) => document.querySelector('#app').getBoundingClientRect().width === width,
        700 - 2 * left);
      // In full screen the skin's close and maximise buttons stand in for the
      // window's; there is no minimise a page could carry out.
      await page.keyboard.press('F11');
      await page.waitForFunction(() => document.fullscreenElement && Number(document.querySelector('#skin').dataset.buttons) > 0);
      const full = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.skin-button')].map((b) => {
        const r = b.getBoundingClientRect();
        return [b.dataset.skinButton, b.hidden ? null : [r.left, r.top, r.width, r.height]];
      })));
      assert.equal(full.minimise, null);
      assert.ok(full.maximise, 'maximise shown in full screen');
      const { width: FW } = await page.evaluate(() => ({ width: window.innerWidth }));
      assert.deepEqual(full.close, [FW - metrics.CloseButtonLeft, metrics.CaptionButtonTop, metrics.CaptionButtonWidth,
        metrics.CaptionButtonHeight]);
      // The whole caption bar, its rounded corners and the panel below it.
      const whole = await drawn();
      assert.notDeepEqual(whole.caption, back, 'the caption bar is painted over the back colour');
      assert.equal(whole.app[1], metrics.CaptionHeight);
      assert.match(whole.clip, /round 6px 6px 0(px)? 0(px)?/);
      // Its close button ends the book like Exit.
      await page.click('[data-skin-button="close"]');
      await page.waitForSelector('#closed', { state: 'visible' });
      const ended = await Promise.race([reader.exited, new Promise((r) => setTimeout(() => r(null), 5000))]);
      assert.ok(ended, 'the reader ended');
      assert.equal(ended.code, 0);
    } finally {
      await page.context().close();
    }
  });
});
