// tests/web/lifecycle.test.mjs — the life of the page: the webcam open only while the
// program looks through it, everything let go of when the program ends (and Start again),
// a hidden tab without the camera, and loads that fail or stall told in plain words.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openPage } from './support/browser.mjs';
import { captureAndSave, captureAndSaveScript } from './support/flows.mjs';
import { runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-life-');
const { work, known } = session;
const sceneIs = (page, name) =>
    page.waitForFunction((n) => document.getElementById('scene').textContent === n, name);

async function holdTrack(page) {
    await page.waitForFunction(() => Module.fg.camera.stream?.getVideoTracks()[0]?.readyState === 'live');
    await page.evaluate(() => { window.heldTrack = Module.fg.camera.stream.getVideoTracks()[0]; });
}
const heldTrackState = (page) => page.evaluate(() => window.heldTrack.readyState);

describe('the life of the page', () => {
    test('the camera is let go of in the menu and opened again for a capture that is still the webcam\'s', async () => {
        runNative(work, captureAndSaveScript('again'), ['-s', `image:${known.pgm}`]);
        const { page, context } = await openPage(session.browser, session.url);
        await holdTrack(page);
        await page.waitForTimeout(4500);
        assert.equal(await heldTrackState(page), 'ended', 'a few seconds in the menu end the camera track');
        assert.equal(await page.evaluate(() => Module.fg.camera.stream), null);
        const saved = await captureAndSave(page, 'again');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(work, 'AGAIN.PCX'))),
            'the capture after the camera came back is not the webcam\'s picture');
        await context.close();
    });

    test('a hidden tab stops the camera; shown again, the live view has it back', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => Module.fg.camera.source === 1);
        await page.keyboard.press('Space');
        await sceneIs(page, 'Live view');
        await holdTrack(page);
        const setHidden = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, 'hidden', { value: h, configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await setHidden(true);
        await page.waitForFunction(() => window.heldTrack.readyState === 'ended');
        await setHidden(false);
        await page.waitForFunction(() => Module.fg.camera.stream?.getVideoTracks()[0]?.readyState === 'live');
        await context.close();
    });

    test('quitting lets go of the camera and the sound, and Start again starts the program again', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.keyboard.press('x');  // starts the sound
        await page.waitForFunction(() => Module.fg.sound.rate > 0);
        await page.keyboard.press('Space');
        await sceneIs(page, 'Live view');
        await holdTrack(page);
        await page.keyboard.press('Escape');
        await sceneIs(page, 'Menu');
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => Module.fg.ended !== null);
        await page.waitForFunction(() => window.heldTrack.readyState === 'ended');
        assert.equal(await page.evaluate(() => Module.fg.sound.context.state), 'closed');
        assert.ok(await page.isVisible('#start-again'));
        await page.click('#start-again');
        await page.waitForFunction(() => window.Module?.fg?.frames > 0 && Module.fg.ended === null);
        await sceneIs(page, 'Menu');
        await context.close();
    });

    test('a program that cannot be fetched, or a load that stalls, says so with a Try again', async () => {
        for (const way of ['fails', 'stalls']) {
            const context = await session.browser.newContext();
            const page = await context.newPage();
            await page.route('**/frameget.wasm', (route) => (way === 'fails' ? route.abort() : undefined));
            await page.goto(session.url);
            await page.locator('#try-again').waitFor({ state: 'visible', timeout: 15_000 });
            const status = await page.textContent('#status');
            if (way === 'fails') assert.match(status, /could not be loaded \(network\)/);
            assert.doesNotMatch(status, /Aborted|ASSERTIONS/);
            assert.match(await page.textContent('#load-stalled'), way === 'fails' ? /could not be loaded/ : /longer than it should/);
            await context.close();
        }
    });

    test('with neither camera nor sound, both reasons are shown', async () => {
        const context = await session.browser.newContext();
        await context.addInitScript(() => {
            navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('no', 'NotAllowedError'));
            Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
        });
        const page = await context.newPage();
        await page.goto(session.url);
        await page.waitForFunction(() => window.Module?.fg?.frames > 0);
        await page.keyboard.press('x');
        await page.waitForFunction(() => document.querySelectorAll('#notices p').length === 2);
        const text = await page.textContent('#notices');
        assert.match(text, /No webcam: the camera was refused/);
        assert.match(text, /No sound/);
        await context.close();
    });

    test('without JavaScript the page says it needs it', async () => {
        const context = await session.browser.newContext({ javaScriptEnabled: false });
        const page = await context.newPage();
        await page.goto(session.url);
        assert.match(await page.textContent('noscript'), /needs JavaScript/);
        assert.ok(await page.isVisible('.noscript'));
        await context.close();
    });
});
