// tests/web/page.test.mjs — the web page in headless chromium with a fake webcam: the menu,
// the save of a capture, colour mode, the help screen and the quit, each compared with what
// the native headless runner makes of the same input; then the page's figures (time to the
// menu, idle CPU, the click tone as played), which are printed, never judged.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { canvasImage, clickAt, moveTo, openPage, screenPoint, waitForScreen } from './support/browser.mjs';
import { captureAndSave, captureAndSaveScript, downloadOf } from './support/flows.mjs';
import { pngImage, runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-page-');
const { work, known } = session;

function freshDir(name) {
    const dir = fs.mkdtempSync(path.join(work, `${name}-`));
    return dir;
}

// The native run of an RGB picture named `name`: RGB mode, into the live view, the three
// filtered passes turned by hand, and the save.
const rgbScript = (name) =>
    'wait 300ms\nclick left 24 93\nwait 200ms\nkey space\nwait 1s\nkey space\nwait 300ms\n' +
    'filter red\nkey space\nwait 1s\nfilter green\nkey space\nwait 1s\nfilter blue\nkey space\nwait 1s\n' +
    `key esc\nwait 1s\nclick left 183 56\nwait 300ms\ntype ${name}\nkey enter\nwait 1s\nkey esc\nwait 1s\n`;

// The same on the page, up to the first filtered pass: RGB mode, the live view, the capture.
async function startRgbPasses(page) {
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    await clickAt(page, 24, 93);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForTimeout(1200);
    await page.keyboard.press('Space');
}

const same = (a, b) => a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb);
function differingPixels(a, b) {
    if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
    let n = 0;
    for (let i = 0; i < a.rgb.length; i += 3)
        if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++n;
    return `${n} pixels differ`;
}


describe('the page with a fake webcam', () => {
    test('shows the menu, pointer included, pixel for pixel as the headless runner does', async () => {
        const dir = freshDir('menu');
        runNative(dir, 'wait 1s\nmove 300 190\nwait 200ms\nscreenshot menu.png\nkey esc\nwait 1s\n');
        const want = pngImage(path.join(dir, 'menu.png'));
        const { page, context, errors } = await openPage(session.browser, session.url);
        await moveTo(page, 300, 190);
        const got = await waitForScreen(page, (image) => same(image, want));
        const last = got ?? (await canvasImage(page));
        assert.ok(got, `the canvas never showed the menu: ${differingPixels(last, want)}`);
        const border = await page.evaluate(() => getComputedStyle(document.getElementById('monitor')).backgroundColor);
        assert.notEqual(border, 'rgba(0, 0, 0, 0)', 'the page around the screen shows the overscan colour');
        assert.deepEqual(errors, []);
        await context.close();
    });

    test('Space, a capture, Esc, Save, a name and Enter download NAME.PCX of the webcam picture', async () => {
        const dir = freshDir('save');
        runNative(dir, captureAndSaveScript('sunset'), ['-s', `image:${known.pgm}`]);
        const { page, context, errors } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => Module.fg.camera.source === 1);
        const saved = await captureAndSave(page, 'sunset');
        assert.equal(saved.name, 'SUNSET.PCX');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'SUNSET.PCX'))),
            'the downloaded picture is not the one the image camera gives of the same picture');
        const listed = page.locator('#pictures li[data-name="SUNSET.PCX"]');
        await listed.waitFor();
        assert.equal(await listed.locator('img.preview[alt="Preview of SUNSET.PCX"]').count(), 1,
            'the saved picture has a preview, named for a screen reader');
        assert.equal(await listed.locator('a[download="SUNSET.PCX"]').count(), 1);
        assert.deepEqual(errors, []);
        await context.close();
    });

    test('in RGB mode three passes through the filter wheel buttons download NAME.TGA', async () => {
        const dir = freshDir('rgb');
        runNative(dir, rgbScript('colour'), ['-s', `image:${known.pgm}`]);
        const { page, context } = await openPage(session.browser, session.url);
        await startRgbPasses(page);
        await page.waitForTimeout(500);
        for (const colour of ['red', 'green', 'blue']) {
            await page.click(`#filters button[data-filter="${colour}"]`);
            await page.keyboard.press('Space');
            await page.waitForTimeout(1200);
        }
        await page.keyboard.press('Escape');
        await page.waitForTimeout(1000);
        await clickAt(page, 183, 56);
        await page.waitForTimeout(500);
        await page.keyboard.type('colour');
        const saved = await downloadOf(page, () => page.keyboard.press('Enter'));
        assert.equal(saved.name, 'COLOUR.TGA');
        assert.equal(saved.bytes.length, 192_018);
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'COLOUR.TGA'))),
            'the colour picture differs from the image camera\'s of the same picture');
        await context.close();
    });

    test('in RGB mode the automatic wheel turns at each prompt: NAME.TGA as if turned by hand', async () => {
        const dir = freshDir('auto');
        runNative(dir, rgbScript('auto'), ['-s', `image:${known.pgm}`]);
        const { page, context } = await openPage(session.browser, session.url);
        await startRgbPasses(page);
        for (const colour of ['red', 'green', 'blue']) {
            // The page shows the filter the prompt asked for, and names the prompt.
            await page.waitForFunction((c) => document.getElementById('filter-name').textContent === c, colour);
            assert.match(await page.textContent('#scene'), new RegExp(`${colour} filter`));
            assert.equal(await page.getAttribute(`#filters button[data-filter="${colour}"]`, 'aria-pressed'), 'true');
            await page.waitForTimeout(300);
            await page.keyboard.press('Space');
            await page.waitForTimeout(900);
        }
        await page.keyboard.press('Escape');
        await page.waitForTimeout(1000);
        // Out of the colour passes the wheel is back where the user had it.
        assert.equal(await page.textContent('#filter-name'), 'none');
        await clickAt(page, 183, 56);
        await page.waitForTimeout(500);
        await page.keyboard.type('auto');
        const saved = await downloadOf(page, () => page.keyboard.press('Enter'));
        assert.equal(saved.name, 'AUTO.TGA');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'AUTO.TGA'))),
            'the automatic wheel gave another picture than turning it by hand');
        await context.close();
    });

    test('the help screen shows as the headless runner shows it, and a key leaves it', async () => {
        const dir = freshDir('help');
        // Four screenshots a quarter of a blink apart: the page shows one of their phases.
        runNative(dir, 'wait 300ms\nclick left 24 181\nwait 500ms\nscreenshot h0.png\nwait 57ms\n' +
            'screenshot h1.png\nwait 57ms\nscreenshot h2.png\nwait 57ms\nscreenshot h3.png\nkey x\n' +
            'wait 500ms\nkey esc\nwait 1s\n');
        const phases = [0, 1, 2, 3].map((i) => pngImage(path.join(dir, `h${i}.png`)));
        const { page, context } = await openPage(session.browser, session.url);
        await clickAt(page, 24, 181);
        const got = await waitForScreen(page, (image) => phases.some((p) => same(image, p)));
        const last = got ?? (await canvasImage(page));
        assert.ok(got, `the canvas never showed the help screen: ${differingPixels(last, phases[0])}`);
        assert.deepEqual([got.width, got.height], [640, 400]);
        await page.keyboard.press('x');
        assert.ok(await waitForScreen(page, (image) => image.width === 320), 'a key goes back to the menu');
        await context.close();
    });

    test('Esc in the menu quits: the closing screen stays and the page says how it ended', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForTimeout(300);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => Module.fg.ended !== null, null, { timeout: 10_000 });
        assert.equal(await page.evaluate(() => Module.fg.ended), 0);
        const image = await canvasImage(page);
        assert.deepEqual([image.width, image.height], [640, 400], 'the closing text screen is shown');
        assert.match(await page.textContent('#status'), /ended \(exit status 0\)/);
        await context.close();
    });

    test('touch is the left button, the right button leaves the live view, no context menu', async () => {
        const dir = freshDir('touch');
        runNative(dir, 'wait 500ms\nclick left 24 109\nwait 300ms\nkey space\nwait 1s\n' +
            'click right 200 100\nwait 800ms\nscreenshot menu.png\nkey esc\nwait 1s\n');
        const want = pngImage(path.join(dir, 'menu.png'));
        const context = await session.browser.newContext({ hasTouch: true, viewport: { width: 1280, height: 800 } });
        const page = await context.newPage();
        await page.goto(session.url);
        await page.waitForFunction(() => window.Module?.fg?.frames > 0);
        await page.waitForTimeout(500);
        const [x, y] = await screenPoint(page, 24, 109);
        const cdp = await context.newCDPSession(page);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
        await page.waitForTimeout(80);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await page.waitForTimeout(300);
        await page.keyboard.press('Space');
        await page.waitForTimeout(1200);
        await clickAt(page, 200, 100, 'right');
        const got = await waitForScreen(page, (image) => same(image, want));
        const last = got ?? (await canvasImage(page));
        assert.ok(got, `the menu after a tap on Horizontal and a right click differs: ${differingPixels(last, want)}`);
        const prevented = await page.evaluate(() => !document.getElementById('screen').dispatchEvent(
            new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
        assert.ok(prevented, 'the canvas lets the context menu open');
        await context.close();
    });

    test('keys type what the layout types: A and Z at the AZERTY places of Q and W', async () => {
        const dir = freshDir('layout');
        runNative(dir, captureAndSaveScript('az'), ['-s', `image:${known.pgm}`]);
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => Module.fg.camera.source === 1);
        const cdp = await context.newCDPSession(page);
        const azerty = async () => {
            for (const [code, key, vk] of [['KeyQ', 'a', 65], ['KeyW', 'z', 90]]) {
                await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: key, windowsVirtualKeyCode: vk });
                await page.waitForTimeout(40);
                await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: vk });
                await page.waitForTimeout(40);
            }
        };
        const saved = await captureAndSave(page, 'az', azerty);
        assert.equal(saved.name, 'AZ.PCX');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'AZ.PCX'))));
        await context.close();
    });

    test('the Screenshot button downloads the canvas as a PNG', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await moveTo(page, 100, 100);
        await page.waitForTimeout(500);
        const shown = await canvasImage(page);
        const saved = await downloadOf(page, () => page.click('#screenshot'));
        assert.match(saved.name, /^frameget-\d{3}\.png$/);
        const file = path.join(work, 'button-shot.png');
        fs.writeFileSync(file, saved.bytes);
        assert.ok(same(pngImage(file), shown), 'the screenshot is not what the canvas shows');
        await context.close();
    });

    test('a save that fails offers nothing; the next one that works is offered', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.waitForFunction(() => Module.fg.camera.source === 1);
        // The in-memory DOS folder made read-only: creating the picture fails as on a full disk.
        await page.evaluate(() => Module.FS.chmod('/dos', 0o555));
        let downloads = 0;
        page.on('download', () => ++downloads);
        await page.keyboard.press('Space');
        await page.waitForTimeout(1500);
        await page.keyboard.press('Escape');
        await page.waitForTimeout(500);
        await clickAt(page, 183, 56);
        await page.waitForTimeout(500);
        await page.keyboard.type('lost');
        await page.keyboard.press('Enter');
        await page.waitForTimeout(3000);
        assert.equal(downloads, 0, 'a failed save was offered');
        assert.equal(await page.locator('#pictures li').count(), 0);
        assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/dos').filter((n) => n[0] !== '.')), []);
        await page.evaluate(() => Module.FS.chmod('/dos', 0o777));
        await clickAt(page, 183, 56);
        await page.waitForTimeout(500);
        await page.keyboard.type('kept');
        const saved = await downloadOf(page, () => page.keyboard.press('Enter'));
        assert.equal(saved.name, 'KEPT.PCX');
        assert.equal(await page.locator('#pictures li').count(), 1);
        await context.close();
    });

    test('the Mute and Fullscreen buttons', async () => {
        const { page, context } = await openPage(session.browser, session.url);
        await page.keyboard.press('x');  // a key starts the sound
        await page.waitForFunction(() => Module.fg.sound.gain !== null);
        await page.click('#mute');
        assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
        assert.equal(await page.evaluate(() => Module.fg.sound.gain.gain.value), 0);
        await page.click('#mute');
        assert.equal(await page.evaluate(() => Module.fg.sound.gain.gain.value), 1);
        await page.click('#fullscreen');
        await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
        // In fullscreen the screen covers the buttons: the browser's own way out ends it.
        await page.evaluate(() => document.exitFullscreen());
        await page.waitForFunction(() => document.fullscreenElement === null);
        await context.close();
    });
});
