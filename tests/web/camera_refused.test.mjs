// tests/web/camera_refused.test.mjs — a user who says no to the camera: the page says so and
// the digitiser sees the built-in pattern, as the native runner's pattern camera shows it;
// a picture file chosen on the page then works as the image camera.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage } from './support/browser.mjs';
import { captureAndSave, captureAndSaveScript } from './support/flows.mjs';
import { writeKnownPicture } from './support/known_picture.mjs';
import { pcxIndices, runNative } from './support/pictures.mjs';
import { paths } from './support/paths.mjs';
import { serveSite } from './support/site_server.mjs';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-refused-'));
let server, browser;
before(async () => {
    server = await serveSite(paths().site);
    browser = await launch('refused');
});
after(async () => {
    await browser?.close();
    server?.close();
    fs.rmSync(work, { recursive: true, force: true });
});

test('a refused camera gives the built-in pattern and a line on the page saying so', async () => {
    runNative(work, captureAndSaveScript('pattern'));
    const { page, context, errors } = await openPage(browser, server.url);
    await page.waitForFunction(() => !!document.getElementById('notices').textContent, null, { timeout: 10_000 });
    assert.match(await page.textContent('#notices'), /refused.*built-in test pattern/);
    assert.equal(await page.textContent('#camera-name'), 'built-in pattern');
    const saved = await captureAndSave(page, 'pattern');
    assert.equal(saved.name, 'PATTERN.PCX');
    // The pattern moves with time, so the two captures agree everywhere but where it moves.
    const web = pcxIndices(saved.bytes).indices;
    const native = pcxIndices(fs.readFileSync(path.join(work, 'PATTERN.PCX'))).indices;
    let equal = 0;
    for (let i = 0; i < web.length; ++i) if (web[i] === native[i]) ++equal;
    assert.ok(equal / web.length > 0.8, `only ${((100 * equal) / web.length).toFixed(1)}% of the pixels match the pattern`);
    assert.deepEqual(errors, []);
    await context.close();
});

// The PGM goes to the image camera as it is; the PNG is decoded by the browser first.
for (const kind of ['pgm', 'png']) {
    test(`a ${kind.toUpperCase()} file chosen on the page is the camera, as the image camera reads the picture`, async () => {
        const dir = fs.mkdtempSync(path.join(work, 'picture-'));
        const known = writeKnownPicture(dir);
        const file = kind === 'pgm' ? known.pgm : path.join(dir, 'known.png');
        if (kind === 'png') fs.writeFileSync(file, execFileSync('pnmtopng', [known.pgm]));
        runNative(dir, captureAndSaveScript('still'), ['-s', `image:${known.pgm}`]);
        const { page, context } = await openPage(browser, server.url);
        await page.setInputFiles('#picture-file', file);
        await page.waitForFunction(() => Module.fg.camera.source === 2);
        assert.equal(await page.textContent('#camera-name'), `picture ${path.basename(file)}`);
        const saved = await captureAndSave(page, 'still');
        assert.equal(saved.name, 'STILL.PCX');
        assert.ok(saved.bytes.equals(fs.readFileSync(path.join(dir, 'STILL.PCX'))));
        await context.close();
    });
}

test('a file that is no picture leaves the pattern in front, and the page says why', async () => {
    const dir = fs.mkdtempSync(path.join(work, 'bad-'));
    // A Netpbm header with no pixels behind it: the image camera refuses it.
    const bad = path.join(dir, 'short.pgm');
    fs.writeFileSync(bad, 'P5\n64 64\n255\n');
    const { page, context } = await openPage(browser, server.url);
    await page.setInputFiles('#picture-file', bad);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /cannot be read/.test(document.getElementById('notices').textContent),
        null, { timeout: 10_000 });
    assert.match(await page.textContent('#notices'), /built-in pattern/);
    assert.equal(await page.textContent('#camera-name'), 'built-in pattern');
    await context.close();
});
