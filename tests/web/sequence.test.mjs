// tests/web/sequence.test.mjs — in sequence mode every capture is offered at once under its
// sequence name, each the picture the native runner makes of the same webcam picture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { clickAt, openPage } from './support/browser.mjs';
import { downloadOf } from './support/flows.mjs';
import { runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-sequence-');
const { work, known } = session;

test('a sequence of two downloads CAT000.PCX and CAT001.PCX as the captures are taken', async () => {
    runNative(work, 'wait 300ms\nclick left 24 72\nwait 200ms\nkey space\nwait 500ms\ntype cat\n' +
        'key enter\nwait 1s\nkey space\nwait 600ms\nkey space\nwait 600ms\nkey esc\nwait 1s\nkey esc\nwait 1s\n',
    ['-s', `image:${known.pgm}`]);
    const { page, context } = await openPage(session.browser, session.url);
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    await clickAt(page, 24, 72);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForTimeout(700);
    await page.keyboard.type('cat');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1200);
    for (const name of ['CAT000.PCX', 'CAT001.PCX']) {
        const saved = await downloadOf(page, () => page.keyboard.press('Space'));
        assert.equal(saved.name, name);
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(work, name))), `${name} differs`);
        await page.waitForTimeout(600);
    }
    const listed = await page.locator('#pictures li').evaluateAll((items) => items.map((li) => li.dataset.name));
    assert.deepEqual(listed, ['CAT001.PCX', 'CAT000.PCX'], 'the newest picture is listed first');
    await context.close();
});
