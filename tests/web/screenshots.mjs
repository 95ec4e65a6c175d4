// tests/web/screenshots.mjs — remakes the README's pictures of the web page (docs/web/):
// the menu, the live view of a fake webcam, and the list of saved pictures.
//   node tests/web/screenshots.mjs        (after tools/dev web-build; needs ffmpeg)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { clickAt, launch, moveTo, openPage } from './support/browser.mjs';
import { paths } from './support/paths.mjs';
import { serveSite } from './support/site_server.mjs';

const out = path.join(paths().top, 'docs', 'web');
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'frameget-shots-'));
const clip = path.join(work, 'camera.y4m');
execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'mandelbrot=size=480x360:rate=10',
    '-frames:v', '20', '-pix_fmt', 'yuv420p', '-f', 'yuv4mpegpipe', clip]);

const server = await serveSite(paths().site);
const browser = await launch(clip);
try {
    const { page } = await openPage(browser, server.url);
    await page.setViewportSize({ width: 1100, height: 620 });
    await page.waitForFunction(() => Module.fg.camera.source === 1);
    await moveTo(page, 150, 140);
    await page.waitForTimeout(500);
    await page.screenshot({ path: path.join(out, 'menu.png') });
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    await page.keyboard.press('ArrowLeft');
    await page.waitForTimeout(300);
    await moveTo(page, 250, 60);
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(out, 'live.png') });
    for (const [i, name] of ['moon', 'comet'].entries()) {
        if (i) {
            await page.keyboard.press('Space');
            await page.waitForTimeout(1500);
            await page.keyboard.press('Space');
            await page.waitForTimeout(1000);
        }
        await page.keyboard.press('Escape');
        await page.waitForTimeout(600);
        await clickAt(page, 183, 56);
        await page.waitForTimeout(500);
        await page.keyboard.type(name);
        await page.keyboard.press('Enter');
        await page.waitForTimeout(1000);
    }
    await moveTo(page, 300, 150);
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(out, 'saved.png') });
} finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
}
console.log(`screenshots in ${out}`);
