// tests/web/storage.test.mjs — what the page keeps: the DOS folder in the browser's storage,
// so a reload keeps the pictures (and the program finds them as files), a button that clears
// them, and the site itself kept by the service worker, so the page starts offline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './support/browser.mjs';
import { captureAndSave } from './support/flows.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-storage-');
const listed = (page) => page.locator('#pictures li').evaluateAll((items) => items.map((li) => li.dataset.name));
const started = (page) => page.waitForFunction(() => window.Module?.fg?.frames > 0 && Module.fg.sceneShown === 0);

test('a reload keeps the pictures as files of the DOS folder; Clear pictures removes them', async () => {
    const { page, context } = await openPage(session.browser, session.url);
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    const saved = await captureAndSave(page, 'kept');
    await page.waitForTimeout(500);  // the browser's storage is written after the download
    await page.reload();
    await started(page);
    assert.deepEqual(await listed(page), ['KEPT.PCX']);
    const bytes = await page.evaluate(() => Array.from(Module.FS.readFile('/dos/KEPT.PCX')));
    assert.ok(Buffer.from(bytes).equals(saved.bytes), 'the program finds the picture as it was saved');
    await page.click('#clear-pictures');
    await page.waitForFunction(() => document.querySelectorAll('#pictures li').length === 0);
    assert.equal(await page.evaluate(() => Module.FS.readdir('/dos').filter((n) => n[0] !== '.').length), 0);
    await page.reload();
    await started(page);
    assert.deepEqual(await listed(page), [], 'cleared pictures stay cleared');
    await context.close();
});

test('after the first visit the page starts offline, from its service worker', async () => {
    const { page, context } = await openPage(session.browser, session.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await caches.open('frameget-site').then((c) => c.keys())).length >= 10);
    await context.setOffline(true);
    await page.reload();
    await started(page);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker served the page');
    await context.close();
});

test('the manifest names the app and its icons, which the site holds', async () => {
    const { page, context } = await openPage(session.browser, session.url);
    const manifest = await page.evaluate(async () => {
        const href = document.querySelector('link[rel=manifest]').href;
        const m = await (await fetch(href)).json();
        const icons = await Promise.all(m.icons.map(async (i) => (await fetch(new URL(i.src, href))).status));
        return { name: m.name, display: m.display, icons };
    });
    assert.equal(manifest.name, 'FRAMEGET');
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.length > 0 && manifest.icons.every((s) => s === 200));
    await context.close();
});
