// tests/web/sequence.test.mjs — in sequence mode the pictures wait in the page's gallery
// instead of each downloading: every one is the picture the native runner makes of the same
// webcam picture, "Download all" gives them in one ZIP, and each has a PNG of its pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { clickAt, openPage } from './support/browser.mjs';
import { downloadOf } from './support/flows.mjs';
import { pcxIndices, pngImage, runNative } from './support/pictures.mjs';
import { knownCameraSession } from './support/session.mjs';

const session = knownCameraSession('frameget-sequence-');
const { work, known } = session;

// The files of a ZIP, read by Python's zipfile (not the library the page packs them with).
function unzip(file) {
    const out = execFileSync('python3', ['-c', 'import sys, zipfile, json, base64\n' +
        'z = zipfile.ZipFile(sys.argv[1])\n' +
        'print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))', file]);
    return Object.fromEntries(Object.entries(JSON.parse(out)).map(([n, b]) => [n, Buffer.from(b, 'base64')]));
}

// A PCX's pixels as RGB, through its own palette.
function pcxRgb(bytes) {
    const { width, height, indices } = pcxIndices(bytes);
    const palette = bytes.subarray(bytes.length - 768);
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < indices.length; ++i) palette.copy(rgb, i * 3, indices[i] * 3, indices[i] * 3 + 3);
    return { width, height, rgb };
}

test('a sequence waits in the gallery; one ZIP holds the files, a PNG has each one\'s pixels', async () => {
    runNative(work, 'wait 300ms\nclick left 24 72\nwait 200ms\nkey space\nwait 500ms\ntype cat\n' +
        'key enter\nwait 1s\nkey space\nwait 600ms\nkey space\nwait 600ms\nkey esc\nwait 1s\nkey esc\nwait 1s\n',
    ['-s', `image:${known.pgm}`]);
    const { page, context } = await openPage(session.browser, session.url);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    await clickAt(page, 24, 72);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForTimeout(700);
    await page.keyboard.type('cat');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1200);
    for (let i = 0; i < 2; ++i) {
        await page.keyboard.press('Space');
        await page.waitForTimeout(900);
    }
    await page.locator('#pictures li[data-name="CAT001.PCX"]').waitFor();
    assert.equal(downloads, 0, 'a sequence picture downloads nothing by itself');
    const listed = await page.locator('#pictures li').evaluateAll((items) => items.map((li) => li.dataset.name));
    assert.deepEqual(listed, ['CAT001.PCX', 'CAT000.PCX'], 'the newest picture is listed first');

    const want = Object.fromEntries(listed.map((n) => [n, fs.readFileSync(path.join(work, n))]));
    for (const name of listed) {
        const link = page.locator(`#pictures li[data-name="${name}"] a[download="${name}"]`);
        const saved = await downloadOf(page, () => link.click());
        assert.ok(saved.bytes.equals(want[name]), `${name} from the gallery differs from the native one`);
    }

    const zip = await downloadOf(page, () => page.click('#download-all'));
    assert.equal(zip.name, 'frameget-pictures.zip');
    const zipFile = path.join(work, 'all.zip');
    fs.writeFileSync(zipFile, zip.bytes);
    const inZip = unzip(zipFile);
    assert.deepEqual(Object.keys(inZip).sort(), [...listed].sort());
    for (const name of listed) assert.ok(inZip[name].equals(want[name]), `${name} in the ZIP differs`);

    const png = await downloadOf(page, () => page.click('#pictures li[data-name="CAT000.PCX"] button.png'));
    assert.equal(png.name, 'CAT000.png');
    const pngFile = path.join(work, 'CAT000.png');
    fs.writeFileSync(pngFile, png.bytes);
    const got = pngImage(pngFile), pcx = pcxRgb(want['CAT000.PCX']);
    assert.deepEqual([got.width, got.height], [pcx.width, pcx.height]);
    assert.ok(got.rgb.equals(pcx.rgb), 'the PNG has other pixels than the PCX');
    await context.close();
});
