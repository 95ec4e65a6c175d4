// tests/web/memory.test.mjs — the page's memory over a long sequence: every picture is kept
// as a file Blob with a small thumbnail, so 400 pictures add less than two fifths of 100 MB
// (the budget for 1,000), as the renderer process's resident size shows it. Over 400 the
// heap's own steps and the collector's timing weigh little against what the pictures cost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { clickAt, openPage } from './support/browser.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-memory-');

// The private memory of the browser's renderer processes (resident or swapped out, which a
// busy machine does to idle pages), in bytes, after a collection.
async function rendererBytes(page) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.detach();
    const browserCdp = await session.browser.newBrowserCDPSession();
    const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
    await browserCdp.detach();
    let bytes = 0;
    for (const p of processInfo.filter((q) => q.type === 'renderer')) {
        const rollup = fs.readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
        for (const field of ['Private_Clean', 'Private_Dirty', 'Swap'])
            bytes += Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(rollup)[1]) * 1024;
    }
    return bytes;
}

test('400 sequence pictures add under 40 MB to the renderer', { timeout: 600_000 }, async () => {
    const { page, context } = await openPage(session.browser, session.url);
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    await clickAt(page, 24, 72);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForTimeout(700);
    await page.keyboard.type('mem');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1000);
    const take = async (n) => {
        for (let i = 0; i < n; ++i) {
            const before = await page.evaluate(() => document.querySelectorAll('#pictures li').length);
            await page.keyboard.press('Space');
            await page.waitForFunction((b) => document.querySelectorAll('#pictures li').length > b, before);
        }
    };
    await take(30);  // the first pictures fill caches that later ones reuse
    await page.waitForTimeout(1000);
    const start = await rendererBytes(page);
    await take(400);
    await page.waitForTimeout(1000);
    const end = await rendererBytes(page);
    const grown = (end - start) / 2 ** 20;
    console.log(`# figure: renderer private memory ${(start / 2 ** 20).toFixed(1)} MB, after 400 more sequence ` +
        `pictures ${(end / 2 ** 20).toFixed(1)} MB (+${grown.toFixed(1)} MB)`);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#pictures li').length), 430);
    assert.ok(grown < 40, `400 pictures added ${grown.toFixed(1)} MB`);
    await context.close();
});
