// tests/web/phone.test.mjs — the page on a phone: a phone-sized viewport with touch, where
// on-screen keys stand in for Esc and Space and a real text field takes the name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { screenPoint } from './support/browser.mjs';
import { captureAndSaveScript, downloadOf } from './support/flows.mjs';
import { runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-phone-');
const { work, known } = session;
const sceneIs = (page, name) =>
    page.waitForFunction((n) => document.getElementById('scene').textContent === n, name);

test('on a phone: Capture, Esc, a tap on Save Picture, the name typed in a text field, Enter downloads it', async () => {
    runNative(work, captureAndSaveScript('phone'), ['-s', `image:${known.pgm}`]);
    const context = await session.browser.newContext({ acceptDownloads: true, viewport: { width: 390, height: 844 },
        deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(session.url);
    await page.waitForFunction(() => window.Module?.fg?.frames > 0 && Module.fg.camera.source === 1);
    assert.ok(await page.isVisible('#touch-keys'), 'a touch screen gets the on-screen keys');
    const box = await page.locator('#screen').boundingBox();
    assert.ok(box.width >= 390 * 0.9, `the screen takes the phone's width (${box.width} of 390 px)`);

    await page.tap('#touch-keys [data-key="space"]');
    await sceneIs(page, 'Live view');
    await page.waitForTimeout(1200);
    await page.tap('#touch-keys [data-key="esc"]');
    await sceneIs(page, 'Menu');
    await page.touchscreen.tap(...(await screenPoint(page, 183, 56)));
    await sceneIs(page, 'Naming a picture');
    const input = page.locator('#name-input');
    await input.waitFor({ state: 'visible' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'name-input', 'the text field has focus');
    await page.keyboard.type('phone!?');
    // It shows what the program's field holds: upper case, and no more than it takes.
    await page.waitForTimeout(300);
    assert.equal(await input.inputValue(), 'PHONE!?');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    assert.equal(await input.inputValue(), 'PHONE');
    const saved = await downloadOf(page, () => page.tap('#touch-keys [data-key="enter"]'));
    assert.equal(saved.name, 'PHONE.PCX');
    assert.ok(saved.bytes.equals(fs.readFileSync(path.join(work, 'PHONE.PCX'))));
    assert.ok(await input.isHidden(), 'the text field goes once the name is taken');
    await context.close();
});
