// tests/web/access.test.mjs — the page for keyboard and screen-reader users: Tab moves
// between the screen and the controls and never reaches the program, every control works
// from the keyboard, the browser keeps its own shortcuts, the screen is named and so is
// what it shows, and keys of other layouts type what a PC with a US BIOS would.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openPage } from './support/browser.mjs';
import { captureAndSaveScript, downloadOf } from './support/flows.mjs';
import { runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-access-');
const { work, known } = session;

// Records what the page queues for the program: [kind, first value] pairs.
async function watchEvents(page) {
    await page.evaluate(() => {
        window.sentToProgram = [];
        const q = Module.fg.events, push = q.push.bind(q);
        q.push = (...v) => { window.sentToProgram.push([v[0], v[1]]); return push(...v); };
    });
}
const keyDownsSent = (page, name) => page.evaluate((n) => {
    const i = Module.fg.keyNames.indexOf(n);
    return window.sentToProgram.filter(([kind, key]) => kind === 1 && key === i).length;
}, name);
const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent);

async function tabTo(page, id, key = 'Tab') {
    for (let i = 0; i < 40; ++i) {
        if (await page.evaluate((want) => document.activeElement?.id === want, id)) return;
        await page.keyboard.press(key);
    }
    assert.fail(`${key} never reached #${id} (focus on ${await focused(page)})`);
}

describe('keyboard and screen reader', () => {
    test('keyboard only: Tab to Mute, Enter; back to the screen, capture, Save Picture, name, Enter', async () => {
        const dir = fs.mkdtempSync(path.join(work, 'keys-'));
        runNative(dir, captureAndSaveScript('keys'), ['-s', `image:${known.pgm}`]);
        const { page, context, errors } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => Module.fg.camera.source === 1);
        // The screen is named for a screen reader, and so is what it shows.
        assert.equal(await page.getAttribute('#screen', 'role'), 'application');
        assert.ok(await page.getAttribute('#screen', 'aria-label'));
        assert.equal(await page.getAttribute('#scene', 'aria-live'), 'polite');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Menu');
        await watchEvents(page);
        assert.equal(await focused(page), 'screen');

        await tabTo(page, 'mute');
        const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
        assert.notEqual(outline, 'none', 'the focused control shows its focus');
        await page.keyboard.press('Enter');
        assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
        await page.keyboard.press('Space');
        assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'false', 'Space presses a focused button');
        assert.equal(await page.evaluate(() => document.getElementById('scene').textContent), 'Menu',
            'keys on a control never reach the program');
        await tabTo(page, 'screen', 'Shift+Tab');
        assert.equal(await keyDownsSent(page, 'tab'), 0, 'Tab never reaches the program');

        await page.keyboard.press('Space');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Live view');
        await page.waitForTimeout(1200);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Menu');
        await tabTo(page, 'save-box');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Naming a picture');
        assert.equal(await focused(page), 'screen', 'the name is typed on the screen');
        await page.keyboard.type('keys');
        const saved = await downloadOf(page, () => page.keyboard.press('Enter'));
        assert.equal(saved.name, 'KEYS.PCX');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'KEYS.PCX'))));
        assert.deepEqual(errors, []);
        await context.close();
    });

    test('the browser keeps its shortcuts; Ctrl+C and Ctrl+R reach the program as C and R', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Menu');
        await page.evaluate(() => {
            window.prevented = {};
            window.addEventListener('keydown', (e) => { window.prevented[e.code] = e.defaultPrevented; });
        });
        await watchEvents(page);
        const browsers = ['Control+Equal', 'Control+Minus', 'Control+Digit0', 'Control+KeyL', 'Control+KeyF',
            'Control+KeyP', 'Control+KeyD', 'Alt+ArrowLeft', 'Alt+ArrowRight', 'Meta+KeyA', 'Meta+KeyR'];
        for (const combo of browsers) {
            await page.keyboard.press(combo);
            const code = combo.split('+').pop();
            assert.equal(await page.evaluate((c) => window.prevented[c], code), false, `${combo} is the browser's`);
        }
        const sent = await page.evaluate(() => window.sentToProgram.filter(([kind]) => kind === 1).length);
        assert.equal(sent, 0, 'none of them reached the program');
        await page.keyboard.press('Control+KeyC');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Live view');
        assert.equal(await page.evaluate(() => window.prevented.KeyC), true);
        await context.close();
    });

    test('keys that type no ASCII character type nothing; AltGr gives its character', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Menu');
        await page.click('#save-box');
        await page.waitForFunction(() => document.getElementById('scene').textContent === 'Naming a picture');
        // As a German layout sends them: ü, ö and ß on the US [, ; and - keys, a dead key,
        // and AltGr+Q for @ with the Ctrl and Alt flags Windows gives it.
        const keys = [['a', 'KeyA', {}], ['ü', 'BracketLeft', {}], ['ö', 'Semicolon', {}], ['ß', 'Minus', {}],
            ['Dead', 'Equal', {}], ['@', 'KeyQ', { ctrlKey: true, altKey: true }], ['b', 'KeyB', {}]];
        for (const [key, code, mods] of keys) {
            await page.evaluate(([k, c, m]) => {
                const s = document.getElementById('screen');
                s.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: c, bubbles: true, ...m }));
                s.dispatchEvent(new KeyboardEvent('keyup', { key: k, code: c, bubbles: true, ...m }));
            }, [key, code, mods]);
            await page.waitForTimeout(80);
        }
        const saved = await downloadOf(page, () => page.keyboard.press('Enter'));
        assert.equal(saved.name, 'A@B.PCX');
        await context.close();
    });
});
