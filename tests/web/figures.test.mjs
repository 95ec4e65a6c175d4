// tests/web/figures.test.mjs — the page's figures, measured in headless chromium and printed
// (and written to build-web/web-figures.txt): the site's size compressed, the time from
// opening the page to the menu, the page's CPU while idle in the menu (the browser's own
// task time), and the click tone as the audio worklet played it. Figures are reported,
// never judged; what is checked is only that each could be measured.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { clickAt, openPage, waitForScreen } from './support/browser.mjs';
import { pngImage, runNative } from './support/pictures.mjs';
import { paths } from './support/paths.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-figures-');
const { work, known } = session;
const figures = [];

// The length of the first sound in samples of full scale `full`: from its first sample above
// 2% to the last one before 5 ms of quiet.
function firstSoundMs(samples, rate, full) {
    let first = -1, last = -1;
    for (let i = 0; i < samples.length; ++i) {
        if (Math.abs(samples[i]) <= 0.02 * full) continue;
        if (first < 0) first = i;
        else if (i - last > rate * 0.005) break;
        last = i;
    }
    return first < 0 ? 0 : ((last - first + 1) * 1000) / rate;
}

function report(name, value) {
    figures.push(`${name}: ${value}`);
    console.log(`# figure: ${name}: ${value}`);
}

after(() => {
    const out = path.join(path.dirname(paths().site), 'web-figures.txt');
    fs.writeFileSync(out, figures.join('\n') + '\n');
});

test('the site: every file, and their size compressed', () => {
    const site = paths().site;
    const files = fs.readdirSync(site).sort();
    for (const f of ['index.html', 'frameget.js', 'frameget.wasm', 'page.js', 'speaker-worklet.js'])
        assert.ok(files.includes(f), `the site lacks ${f}`);
    let raw = 0, gzipped = 0;
    for (const f of files) {
        const bytes = fs.readFileSync(path.join(site, f));
        raw += bytes.length;
        gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    report('site size', `${(raw / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped (${files.length} files)`);
});

// The figure "open to menu" is taken at the menu's first input poll: the menu must be what
// the page has put on its canvas by then, not only what the program has drawn in its memory.
test('at the menu\'s first input poll the menu is on the canvas', async () => {
    runNative(work, 'wait 1s\nscreenshot menu.png\nkey esc\nwait 1s\n');
    const menu = pngImage(path.join(work, 'menu.png'));
    const context = await session.browser.newContext({ viewport: { width: 1280, height: 800 } });
    try {
        // The page's own screen is the 320 x 200 frame it puts each presented screen into;
        // what was last put there is kept, and taken when the page is told the menu is up.
        await context.addInitScript(() => {
            const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function (data, ...rest) {
                window.lastScreen = { width: data.width, height: data.height, rgba: Array.from(data.data) };
                return put.call(this, data, ...rest);
            };
            let module;
            Object.defineProperty(window, 'Module', {
                configurable: true,
                get: () => module,
                set(m) {  // page.js's, and again the same one from frameget.js
                    if (m === module) return;
                    module = m;
                    let ready = 0;
                    Object.defineProperty(m.fg, 'menuReadyMs', {
                        configurable: true,
                        get: () => ready,
                        set(t) { ready = t; window.screenAtMenuReady = window.lastScreen ?? null; },
                    });
                },
            });
        });
        const page = await context.newPage();
        await page.goto(session.url);
        await page.waitForFunction(() => window.Module?.fg?.menuReadyMs > 0, null, { timeout: 30_000 });
        const shot = await page.evaluate(() => window.screenAtMenuReady);
        assert.ok(shot, 'nothing was on the canvas when the menu\'s first poll came');
        assert.equal(`${shot.width}x${shot.height}`, `${menu.width}x${menu.height}`);
        let differ = 0;
        for (let i = 0; i < menu.width * menu.height; ++i)
            for (let c = 0; c < 3; ++c) if (shot.rgba[i * 4 + c] !== menu.rgb[i * 3 + c]) { ++differ; break; }
        assert.equal(differ, 0, `${differ} pixels of the canvas at the menu's first poll are not the menu's`);
    } finally {
        await context.close();
    }
});

test('time to the menu, idle CPU in the menu, the click tone as played', async () => {
    runNative(work, 'wait 1s\nscreenshot menu.png\nclick left 24 56\nwait 500ms\nkey esc\nwait 1s\n',
        ['--record-audio', 'sound.wav']);
    const menu = pngImage(path.join(work, 'menu.png'));
    const { page, context } = await openPage(session.browser, session.url);
    const shown = await waitForScreen(page, (i) => i.width === menu.width && i.rgb.equals(menu.rgb), 20_000);
    assert.ok(shown, 'the menu never showed');
    const t = await page.evaluate(() => [Module.fg.firstFrameMs, Module.fg.menuReadyMs].map(Math.round));
    report('open to menu', `${t[1]} ms from navigation to the menu's first input poll ` +
        `(its first screen at ${t[0]} ms)`);

    // Idle: the page left alone in the menu for a few seconds.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    await page.waitForTimeout(1000);
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
        .map((m) => [m.name, m.value]));
    const a = await metric();
    await page.waitForTimeout(5000);
    const b = await metric();
    const share = (b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp);
    assert.ok(Number.isFinite(share), 'the browser gave no task time');
    report('idle CPU in the menu', `${(100 * share).toFixed(2)}% of a core (main thread task time over 5 s)`);

    // The click tone: a key starts the sound, a click on Single plays the tone.
    await page.keyboard.press('x');
    await page.waitForFunction(() => Module.fg.sound.rate > 0, null, { timeout: 10_000 });
    await page.evaluate(() => Module.fg.sound.record());
    await clickAt(page, 24, 56);
    await page.waitForTimeout(800);
    const played = await page.evaluate(async () => {
        const r = await Module.fg.sound.report();
        if (!r || !r.recording) return null;
        return { rate: r.rate, underruns: r.underruns, sounds: r.sounds, samples: Array.from(r.recording) };
    });
    assert.ok(played && played.samples.length, 'the worklet played nothing');
    const tone = firstSoundMs(played.samples, played.rate, 1);
    assert.ok(tone > 0, 'the worklet played no tone');
    const wav = fs.readFileSync(path.join(work, 'sound.wav'));
    const pcm = Array.from(new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length)));
    const native = firstSoundMs(pcm, wav.readUInt32LE(24), 32768);
    report('click tone as played', `${tone.toFixed(2)} ms (the native runner's recording: ${native.toFixed(2)} ms), ` +
        `${played.underruns} underruns in ${played.sounds} sounds`);
    await context.close();
});
