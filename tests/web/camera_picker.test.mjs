// tests/web/camera_picker.test.mjs — with two webcams the page offers a choice, and the one
// chosen becomes the camera.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { chromiumPath, quietArguments } from './support/browser.mjs';
import { paths } from './support/paths.mjs';
import { serveSite } from './support/site_server.mjs';

let server, browser;
before(async () => {
    server = await serveSite(paths().site);
    browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
        args: [...quietArguments(), '--use-fake-device-for-media-stream=device-count=2',
            '--use-fake-ui-for-media-stream'] });
});
after(async () => {
    await browser?.close();
    server?.close();
});

test('two webcams: a list to choose from, and the choice is the camera', async () => {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.Module?.fg?.camera.source === 1, null, { timeout: 20_000 });
    const select = page.locator('#camera-select');
    await select.waitFor({ state: 'visible' });
    assert.equal(await select.locator('option').count(), 2);
    const second = await select.locator('option').nth(1).textContent();
    await page.selectOption('#camera-select', { index: 1 });
    await page.waitForFunction((name) => document.getElementById('camera-name').textContent === name, second);
    const chosen = await page.evaluate(() => Module.fg.camera.stream.getVideoTracks()[0].getSettings().deviceId);
    assert.equal(chosen, await select.inputValue());
});
